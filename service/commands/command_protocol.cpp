// SPDX-License-Identifier: Apache-2.0
#include "commands/command_protocol.h"

#include <array>
#include <optional>
#include <unordered_set>
#include <unordered_map>

#include "commands/answer_forms.h"
#include "commands/command_path.h"
#include "dedi/ConvertorUnit.h"
#include "dedi/device_registry.h"
#include "http/request_text.h"
#include "login/service_state.h"

namespace dedi::service {
namespace {

// Built once per command in RunCommand and holding references to that call's fields, arguments,
// session and address, so it must not outlive the call.
struct CommandContext {
  ServiceState& state;
  const CommandFields& f;
  // Only fields whose bit is set in the entry's integer_fields are converted before the body runs;
  // the rest stay 0.
  std::array<std::int32_t, kMaxFields> ints{};  // the integer fields, converted
  const std::u16string& arguments;
  Session& session;
  const std::string& remote_addr;
  // Set only by get_errdescrfa; CommandRoute reads it to send the answer as Windows-1256 instead
  // of ISO-8859-1.
  bool arabic = false;

  // Only the commands that use the registry need it to exist.
  TclsHID& Core() const { return state.Registry(); }
  // Word and Byte cut the converted value to 16 and 8 bits, so 65537 gives 1, -1 gives 65535 and a
  // byte of 300 gives 44.
  std::uint16_t Word(std::size_t field) const { return static_cast<std::uint16_t>(ints[field]); }
  std::uint8_t Byte(std::size_t field) const { return static_cast<std::uint8_t>(ints[field]); }
};

// A bit mask with one bit per listed field: Ints(2, 3) is 4 | 8, which is 12.
template <typename... Index>
constexpr unsigned Ints(Index... field) {
  return ((1u << field) | ...);
}

using CommandBody = std::u16string (*)(CommandContext&);

// Device commands need a key bound to the session; their answer when the key
// has gone is form A or B, as on any other failure of the command.
enum class Gate { None, DeviceAnswerA, DeviceAnswerB };

// One command: whether a key must be bound first, which fields are integers, and the function that
// builds the answer.
struct CommandEntry {
  Gate gate;
  unsigned integer_fields;  // bit i set: field i (0-based) is an integer
  CommandBody body;
};

// D on success, B with the error number otherwise. A missing result leaves
// the answer's result empty.
std::u16string DOrB(TclsHID& core, const std::optional<std::u16string>& value) {
  // The error number is checked before the value, so any nonzero error gives form B and the value
  // is dropped.
  if (core.LastError() != 0) return FormB(core.LastError());
  return FormD(0, value.value_or(u""));
}

// Conversions touch neither a key nor the error number: they answer their own
// result, whatever another client's last operation left in the error number.
std::u16string Converted(const std::optional<std::u16string>& value) { return FormD(0, value.value_or(u"")); }

// As DOrB, but the numeric result goes into form C unquoted.
std::u16string COrB(TclsHID& core, std::int64_t value) {
  if (core.LastError() != 0) return FormB(core.LastError());
  return FormC(0, value);
}

// After a first or next step, answers form F with the current device's name, version and serial,
// or form A with the error.
std::u16string Enumerated(TclsHID& core) {
  if (core.LastError() != 0) return FormA(core.LastError());
  return FormF(0, core.Get_CurrDevName(), core.Get_CurrDevVer(), core.Get_CurrDevSerial());
}

// Selects by the whole argument text, commas included, not by a split field. On success the serial
// is stored in the session, the client's earlier connection record is dropped before the new one
// is recorded, and the answer is form B with the accepted-client number rather than 0.
std::u16string SelectDeviceCommand(CommandContext& c) {
  c.Core().SelectDevice(c.arguments);
  if (c.Core().LastError() != 0) return FormB(c.Core().LastError());
  c.session.values[kSerialValue] = c.arguments;
  c.state.connections.ForgetClient(c.remote_addr, c.session.id);
  c.state.connections.Record(c.remote_addr, c.session.id, c.arguments);
  return FormB(err::kNetClientAccepted);
}

// Built once, on first use, as a function-local static; its keys are the lower-case names
// ParseCommandPath yields.
const std::unordered_map<std::u16string, CommandEntry>& CommandTable() {
  using G = Gate;
  static const std::unordered_map<std::u16string, CommandEntry> table = {
      {u"getfirstdevice", {G::None, 0, [](CommandContext& c) { return c.Core().GetFirstDevice(), Enumerated(c.Core()); }}},
      {u"getnextdevice", {G::None, 0, [](CommandContext& c) { return c.Core().GetNextDevice(), Enumerated(c.Core()); }}},
      {u"getdevicecount", {G::None, 0, [](CommandContext& c) { return COrB(c.Core(), c.Core().GetDeviceCount()); }}},
      {u"selectdevice", {G::None, 0, SelectDeviceCommand}},
      {u"getdeviceready",
       {G::DeviceAnswerA, 0, [](CommandContext& c) { return c.Core().GetDeviceReady(), FormA(c.Core().LastError()); }}},
      {u"getdevicestatus",
       {G::DeviceAnswerA, 0, [](CommandContext& c) { return c.Core().GetDeviceStatus(), FormA(c.Core().LastError()); }}},
      {u"getserial", {G::DeviceAnswerB, 0, [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetSerial()); }}},
      {u"getversion", {G::DeviceAnswerB, 0, [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetVersion()); }}},
      {u"getmemorysize",
       {G::DeviceAnswerB, 0, [](CommandContext& c) { return COrB(c.Core(), c.Core().GetMemorySize()); }}},
      {u"getmemorysizeex",
       {G::DeviceAnswerB, 0, [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetMemorySizeEx()); }}},
      {u"getpid",
       {G::DeviceAnswerB, 0, [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetPid(c.f[0], c.f[1])); }}},
      {u"getdatablockstr",
       {G::DeviceAnswerB, Ints(2, 3),
        [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetDataBlockStr(c.f[0], c.f[1], c.Word(2), c.Word(3))); }}},
      {u"setdatablockstr",
       {G::DeviceAnswerB, Ints(2, 3),
        [](CommandContext& c) {
          // Setters answer form B with the error number as it stands, which is 0 after success.
          c.Core().SetDataBlockStr(c.f[0], c.f[1], c.Word(2), c.Word(3), c.f[4], c.f[5]);
          return FormB(c.Core().LastError());
        }}},
      {u"getdatachar",
       {G::DeviceAnswerB, Ints(2),
        [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetDataChar(c.f[0], c.f[1], c.Word(2))); }}},
      {u"setdatachar",
       {G::DeviceAnswerB, Ints(2),
        [](CommandContext& c) {
          c.Core().SetDataChar(c.f[0], c.f[1], c.Word(2), c.f[3]);
          return FormB(c.Core().LastError());
        }}},
      {u"getdatabyte",
       {G::DeviceAnswerB, Ints(2),
        [](CommandContext& c) { return COrB(c.Core(), c.Core().GetDataByte(c.f[0], c.f[1], c.Word(2))); }}},
      {u"setdatabyte",
       {G::DeviceAnswerB, Ints(2, 3),
        [](CommandContext& c) {
          // The data byte is cut to 8 bits by Byte before it is passed on.
          c.Core().SetDataByte(c.f[0], c.f[1], c.Word(2), c.Byte(3));
          return FormB(c.Core().LastError());
        }}},
      {u"getdatahexblock",
       {G::DeviceAnswerB, Ints(2, 3),
        [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetDataHexBlock(c.f[0], c.f[1], c.Word(2), c.Word(3))); }}},
      {u"setdatahexblock",
       {G::DeviceAnswerB, Ints(2, 3),
        [](CommandContext& c) {
          c.Core().SetDataHexBlock(c.f[0], c.f[1], c.Word(2), c.Word(3), c.f[4]);
          return FormB(c.Core().LastError());
        }}},
      {u"getencryption",
       {G::DeviceAnswerB, Ints(3),
        [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetEncryption(c.f[0], c.f[1], c.f[2], c.Word(3))); }}},
      {u"getdecryption",
       {G::DeviceAnswerB, Ints(3),
        [](CommandContext& c) { return DOrB(c.Core(), c.Core().GetDecryption(c.f[0], c.f[1], c.f[2], c.Word(3))); }}},
      {u"convstringtodelimiteredstring",
       {G::None, Ints(1),
        [](CommandContext& c) { return Converted(ConvStringToDelimiteredString(c.f[0], c.Word(1), c.f[2])); }}},
      {u"convdelimiteredstringtostring",
       {G::None, Ints(1),
        [](CommandContext& c) { return Converted(ConvDelimiteredStringToString(c.f[0], c.Word(1), c.f[2])); }}},
      {u"convstringtohexstring",
       {G::None, Ints(1),
        [](CommandContext& c) { return Converted(ConvStringToHEXString(c.f[0], c.Word(1), c.f[2])); }}},
      {u"convhexstringtostring",
       {G::None, Ints(1), [](CommandContext& c) { return Converted(ConvHEXStringToString(c.f[0], c.Word(1))); }}},
      {u"convdelimiteredstringtohexstring",
       {G::None, Ints(1),
        [](CommandContext& c) {
          return Converted(ConvDelimiteredStringToHexString(c.f[0], c.Word(1), c.f[2], c.f[3]));
        }}},
      {u"convhexstringtodelimiteredstring",
       {G::None, Ints(1),
        [](CommandContext& c) { return Converted(ConvHexStringToDelimiteredString(c.f[0], c.Word(1), c.f[2])); }}},
      {u"get_errno", {G::None, 0, [](CommandContext& c) { return FormB(c.Core().LastError()); }}},
      {u"get_errdescr",
       {G::None, 0, [](CommandContext& c) { return FormD(c.Core().LastError(), c.Core().Get_ErrDescr()); }}},
      {u"get_errdescrfa",
       {G::None, 0,
        [](CommandContext& c) {
          // Marks the answer for the Windows-1256 encoding its text is sent in.
          c.arabic = true;
          return FormD(c.Core().LastError(), c.Core().Get_ErrDescrFA());
        }}},
      {u"get_userpwd", {G::None, 0, [](CommandContext& c) { return FormG(c.state.shared_user_value); }}},
      {u"set_userpwd",
       {G::None, 0,
        [](CommandContext& c) {
          // The whole argument text is kept in the service state, shared by every session, and
          // get_userpwd returns it through form G unquoted.
          c.state.shared_user_value = c.arguments;
          return FormH();
        }}},
      {u"devicename", {G::None, 0, [](CommandContext& c) { return FormE(c.Core().Get_CurrDevName()); }}},
      {u"devicever", {G::None, 0, [](CommandContext& c) { return FormE(c.Core().Get_CurrDevVer()); }}},
      {u"deviceserial", {G::None, 0, [](CommandContext& c) { return FormE(c.Core().Get_CurrDevSerial()); }}},
      {u"selectedname", {G::None, 0, [](CommandContext& c) { return FormE(c.Core().Get_SelectedDevName()); }}},
      {u"selectedver", {G::None, 0, [](CommandContext& c) { return FormE(c.Core().Get_SelectedDevVer()); }}},
      {u"selectedserial", {G::None, 0, [](CommandContext& c) { return FormE(c.Core().Get_SelectedDevSerial()); }}},
  };
  return table;
}

// Re-selects the session's key when another client moved the registry's
// selection. False when the session has no key.
bool BindSessionDevice(TclsHID& core, const Session& session) {
  // kNoSerial marks a session with no key.
  const std::u16string serial = session.Value(kSerialValue);
  if (serial == kNoSerial) return false;
  // Selecting only when the serials differ leaves the key alone while this session's choice is
  // still current; a failure here is not checked, the later RequireSelection call decides the
  // answer.
  if (serial != core.Get_SelectedDevSerial()) core.SelectDevice(serial);
  return true;
}

}  // namespace

CommandAnswer RunCommand(const std::u16string& path, Session& session, ServiceState& state,
                         const std::string& remote_addr) {
  const std::u16string user = session.Value(kUserValue);
  // "admin" is kept for the administration pages.
  if (user.empty() || user == u"admin") return {200, FormA(err::kNotLoggedIn), false};

  const CommandCall call = ParseCommandPath(path);
  const auto& table = CommandTable();
  const auto found = table.find(call.name);
  // An unknown name answers status 200 with an empty body.
  if (found == table.end()) return {200, u"", false};
  const CommandEntry& entry = found->second;

  // A session with no key gets form A even for commands whose failures otherwise answer form B.
  if (entry.gate != Gate::None && !BindSessionDevice(state.Registry(), session))
    return {200, FormA(err::kNoDeviceSelected), false};

  const CommandFields fields = SplitFields(call.arguments);
  CommandContext context{state, fields, {}, call.arguments, session, remote_addr};
  // Integer fields convert before the selection check and before any key operation, so a bad
  // number fails the request with status 500 even when the key has gone.
  for (std::size_t field = 0; field < kMaxFields; ++field)
    if (entry.integer_fields & (1u << field)) context.ints[field] = IntegerField(fields[field]);

  // A bound key that has gone leaves the registry without a selection.
  if (entry.gate != Gate::None && !context.Core().RequireSelection()) {
    // The registry's error number is returned in the gate's form, A or B.
    const auto n = context.Core().LastError();
    return {200, entry.gate == Gate::DeviceAnswerA ? FormA(n) : FormB(n), false};
  }
  std::u16string text = entry.body(context);
  return {200, std::move(text), context.arabic};
}

// Decodes the path, runs the command and encodes its text for the wire; only a field conversion
// fault becomes a 500 here, with its message as the body.
WebAnswer CommandRoute(const WebRequest& request, Session& session, ServiceState& state) {
  WebAnswer answer;
  try {
    const CommandAnswer command = RunCommand(DecodeRequestText(request.path), session, state, request.remote_addr);
    answer.status = command.status;
    answer.content_type = command.arabic ? kArabicHtml : kLatin1Html;
    answer.body = EncodeForWire(command.text, command.arabic ? "WINDOWS-1256" : "ISO-8859-1");
  } catch (const FieldConversionError& error) {
    answer.status = 500;
    answer.body = error.what();
  }
  return answer;
}

// Names the commands that bind no key and run no device operation: error queries, the shared user
// value and the conversions.
bool IsStateOnlyCommand(const WebRequest& request) {
  static const std::unordered_set<std::u16string> state_only{
      u"get_errno",
      u"get_errdescr",
      u"get_errdescrfa",
      u"get_userpwd",
      u"set_userpwd",
      u"convstringtodelimiteredstring",
      u"convdelimiteredstringtostring",
      u"convstringtohexstring",
      u"convhexstringtostring",
      u"convdelimiteredstringtohexstring",
      u"convhexstringtodelimiteredstring",
  };
  // The prefix test is on the raw path, without regard to letter case; the name is then parsed
  // from the decoded path.
  if (!LowerAscii(request.path).starts_with("/cmd/")) return false;
  return state_only.contains(ParseCommandPath(DecodeRequestText(request.path)).name);
}

}  // namespace dedi::service
