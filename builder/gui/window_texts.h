// SPDX-License-Identifier: Apache-2.0
// Texts of the main window and its context menu (Farsi, English).
#pragma once

#include "keywright/text_pair.h"

namespace keywright::gui {

// Each pair gives the Farsi text first and the English text second; the decorative dots frame the
// caption in both languages.
inline const TextPair kWindowCaption = {u"..:: نرم افزار برنامه ريزي قفل ::..", u"..:: Dedi Programming Sofrware ::.."};

// The blanks around these button captions are part of the text and widen the buttons. Each
// language is padded on its own, so trimming them changes the sizes of the button row.
inline const TextPair kStartCaption = {u" شروع كار", u"  Start     "};
inline const TextPair kBackCaption = {u"   قبلي   ", u"  Back    "};
inline const TextPair kNextCaption = {u"  بعدي   ", u"  Next    "};
inline const TextPair kHelpCaption = {u"  راهنما  ", u"  Help     "};
inline const TextPair kExitCaption = {u"   خروج   ", u"   Exit     "};

// These are captions for the device list and for the status area of the selected device, followed
// by the hint for refreshing that status.
inline const TextPair kDetectedDevices = {u"ليست قفل هاي موجود:", u"Detected Devices:"};
inline const TextPair kStatusOfSelected = {u"وضعيت قفل انتخاب شده", u"Status of Selected Device"};
inline const TextPair kRefreshHint = {u"بروزرسانی وضعیت قفل انتخاب شده", u"Refresh selected device status"};

inline const TextPair kExitQuestion = {u"آيا مي خواهيد از برنامه خارج شويد؟", u"Would you like to exit?"};

// The Farsi text of the procedures menu entry matches the Start button's caption without its
// blanks, while the two English texts differ.
inline const TextPair kMenuProcedures = {u"شروع كار", u"Procedures"};
inline const TextPair kMenuProcedure1 = {u"روال يك", u"1st procedure"};
inline const TextPair kMenuProcedure2 = {u"روال دو", u"2nd procedure"};
inline const TextPair kMenuProcedure3 = {u"روال سه", u"3rd procedure"};
inline const TextPair kMenuProcedure4 = {u"روال چهار", u"4th procedure"};
inline const TextPair kMenuResetEnable = {u"ريست و فعالسازي", u"Reset/Enable"};
inline const TextPair kMenuHelp = {u"راهنما", u"Help"};
inline const TextPair kMenuExit = {u"خروج", u"Exit"};

// While a key is being programmed the wizard stays where it is.
inline const TextPair kBusyProgramming = {u"در حال برنامه ريزي قفل؛ لطفا تا پايان آن صبر كنيد",
                                          u"A key is being programmed; please wait until it finishes"};

}  // namespace keywright::gui
