// SPDX-License-Identifier: Apache-2.0
// The English and Farsi texts of the error numbers. The Farsi texts use the
// Arabic-script letters (yeh U+064A, kaf U+0643, ...) that every deliverable has
// always sent, so they must not be "corrected" to the Persian forms.
#include "dedi/errors.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace dedi {
namespace {

// Pairs one error number with its English and Farsi texts. Find looks rows up in kErrorTexts by
// number, and the first matching row is used; an empty fa makes ErrorTextFa fall back to the Farsi
// default.
struct ErrorText {
  std::uint8_t number;
  std::u16string_view en;
  std::u16string_view fa;  // empty: no Farsi text, the Farsi default applies
};

// Returned for numbers missing from kErrorTexts, such as 7, and for numbers the chosen table does
// not know.
constexpr std::u16string_view kDefaultEn = u"UNKNOWN ERROR";
// Also used for rows whose Farsi text is empty, such as 130.
constexpr std::u16string_view kDefaultFa = u"خطاي نامعلوم";

// The sharing service and the administration tool word message 12 this way.
constexpr std::u16string_view kInvalidVidOrPasswordFaService = u"كد مشتري يا گذرواژه صحيح نيست";

// \r separates the two lines of a message and belongs to its text.
constexpr ErrorText kErrorTexts[] = {
    {0, u"OK", u"تاييد"},
    {1, u"Device not found", u"قفل پيدا نشد"},
    {2, u"Function Parameters is INVALID", u"پارامترهاي تابع نامعتبر است"},
    {3, u"Error in USB IO", u"اشكال در ارسال و دريافت داده"},
    {4, u"Function Parameters is INCORRECT", u"پارامترهاي تابع اشتباه است"},
    {5, u"Code is set", u"كد مورد نظر تنظيم است"},
    {6, u"Code is not set", u"كد مورد نظر تنظيم نيست"},
    {8, u"Device is busy", u"قفل مشغول است"},
    {10, u"Incorrect Dedi Version", u"نگارش قفل ناسازگار است"},
    {11, u"Access Denied", u"عدم دسترسي"},
    {12, u"Invalid VID or Password", u"كد مشتري يا رمز عبور صحيح نيست"},
    {13, u"Device has been Disabled\rAnd should be reset via administration permission", u"قفل از كار افتاده است\rو بايد توسط سطح دسترسي مدير ريست شود"},
    {14, u"Device has been Blocked\rThe producer and vendor are able to reset lock", u"قفل مسدود شده است\rو توسط توليد كننده يا توزيع كننده آن قابل ريست است"},
    {16, u"UNKNOWN ERROR", u"خطاي نامعلوم"},
    {17, u"Command Not Supported", u"دستور پشتيباني نمي شود"},
    {18, u"Secret Key is incorrect", u"کليد سري نامعتبر است"},
    {19, u"Device has been Catastrophic Disabled\rOnly producer is able to reset lock", u"قفل به طور كامل ناتوان است\rو فقط توسط توليد كننده قابل ريست است"},
    {20, u"Dedi NetServer is busy", u"سرور شبكه قفل اشغال است"},
    {21, u"Net Client accepted", u"اتصال به سرور قبول شد"},
    {23, u"Dedi NetServer is not available", u"سرور شبكه در دسترس نيست"},
    {24, u"Net Client disconnected", u"ارتباط با سرور قطع شده است"},
    {25, u"Net Client connected", u"ارتباط با سرور برقرار است"},
    {26, u"String length is so big", u"طول رشته بيش از حد مجاز است"},
    {28, u"Error in HID", u"خطا در HID"},
    {29, u"Not logged in webserver OR session timeout", u"به وب سرور وارد نشده ايد يا جلسه کاري شما پايان يافته است"},
    {30, u"Web Service is unreachable", u"وب سرويس از دسترس خارج شده است"},
    {51, u"AES Key is not set", u"كليد رمزنگاري AES تنظيم نشده است"},
    {53, u"Dedi is not configured for Web  ", u"خاصيت وب قفل غيرفعال است"},
    {60, u"RSA Key pair not available", u"كليدهاي رمزنگاري RSA تنظيم نشده است"},
    {61, u"Invalid Hashing Type", u"كد نوع درهمساز نامعتبر است"},
    {62, u"Serial is not Valid for CA", u"كليد عمومي براي سريال مورد نظر موجود نيست"},
    {63, u"Invalid RSA Key Length", u"طول كليد نامعتبر است"},
    {64, u"Invalid RSA Key Type", u"نوع كليد نامعتبر است"},
    {65, u"Signature is not valid", u"امضاي ديجيتال نامعتبر است"},
    {66, u"Keylength incompatible to signing", u"طول كليد براي امضازدن ناسازگاراست"},
    {70, u"Error in reading config file", u"خطا در خواندن فايل تنظيمات"},
    {71, u"Error in loading config file", u"خطا در بارگذاري فايل تنظيمات"},
    {72, u"Invalid lock config file type", u"نوع فايل تنظيمات نامعتبر است"},
    {73, u"Error in Encrypting lock config file", u"خطا در رمزنگاري فايل تنظيمات"},
    {74, u"Error in saving lock config file", u"خطا در ذخيره سازي فايل تنظيمات"},
    {130, u"User Key has been availabe and is not changable", u""},
    {131, u"User can not change the RSA key configed by admin", u"كليد ثبت شده با سطح مديريت با سطح كاربر نهايي قابل تغيير نيست"},
    {132, u"No device was selected", u"دستگاهي انتخاب نشده است"},
};

// 29 and 30 come from the network side; only the copies that talk to it know them.
bool TableKnows(ErrorTextTable table, std::uint8_t number) {
  // kNotLoggedIn is known to every table but Library, and kServiceUnreachable only to Client. For
  // example, 30 looked up with the Service table gives "UNKNOWN ERROR".
  switch (number) {
    case err::kNotLoggedIn:
      return table != ErrorTextTable::Library;
    case err::kServiceUnreachable:
      return table == ErrorTextTable::Client;
    default:
      return true;
  }
}

const ErrorText* Find(std::uint8_t number, ErrorTextTable table) {
  // The table filter runs before the search, so a hidden number falls back to the defaults even
  // though its row exists.
  if (!TableKnows(table, number)) return nullptr;
  // Linear search through the rows using the number field as the projection; gaps in the numbering
  // end at std::end.
  const auto* it = std::ranges::find(kErrorTexts, number, &ErrorText::number);
  return it == std::end(kErrorTexts) ? nullptr : it;
}

}  // namespace

std::u16string ErrorTextEn(std::uint8_t number, ErrorTextTable table) {
  const ErrorText* text = Find(number, table);
  // The returned string owns its own copy of the static text.
  return std::u16string(text != nullptr ? text->en : kDefaultEn);
}

std::u16string ErrorTextFa(std::uint8_t number, ErrorTextTable table) {
  // The Service wording of message 12 takes precedence over the row's text; Library and Client use
  // the row's text.
  if (number == err::kInvalidVidOrPassword && table == ErrorTextTable::Service) {
    return std::u16string(kInvalidVidOrPasswordFaService);
  }
  const ErrorText* text = Find(number, table);
  // A row with empty Farsi text falls back too, so 130 gives the Farsi default while its English
  // text is still returned.
  return std::u16string(text != nullptr && !text->fa.empty() ? text->fa : kDefaultFa);
}

}  // namespace dedi
