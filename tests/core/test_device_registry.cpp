// SPDX-License-Identifier: Apache-2.0
// Listing, enumeration and selection of keys.
#include <gtest/gtest.h>

#include "dedi/ConvertorUnit.h"
#include "virtual_keys.h"

namespace dedi::testing {
namespace {

using RegistryTest = VirtualKeysTest;

TEST_F(RegistryTest, ListsStandardKeysBeforeExtendedOnes) {
  Plug({.serial = u"11111111", .product_id = kProductIdExtended});
  Plug({.serial = u"22222222", .product_id = kProductIdStandard});
  TclsHID& core = Core();
  ASSERT_EQ(core.GetDeviceCount(), 2);
  core.GetFirstDevice();
  EXPECT_EQ(core.Get_CurrDevSerial(), u"34.34.34.34");
  core.GetNextDevice();
  EXPECT_EQ(core.Get_CurrDevSerial(), u"17.17.17.17");
}

TEST_F(RegistryTest, ServiceAndToolListOnlyStandardKeys) {
  Plug({.serial = u"11111111", .product_id = kProductIdExtended});
  Plug({.serial = u"22222222", .product_id = kProductIdStandard});
  for (const CoreVariant variant : {CoreVariant::Service, CoreVariant::Tool}) {
    TclsHID& core = Core(variant);
    core.SetLastError(9);
    EXPECT_EQ(core.GetDeviceCount(), 1);
    EXPECT_EQ(core.LastError(), 0) << "their count also clears the error";
  }
  TclsHID& library = Core(CoreVariant::Library);
  library.SetLastError(9);
  EXPECT_EQ(library.GetDeviceCount(), 2);
  EXPECT_EQ(library.LastError(), 9) << "the library's count leaves the error alone";
}

TEST_F(RegistryTest, CursorWalksTheListAndRunsOffTheEnd) {
  Plug({.serial = u"0A1B2C3D", .product = u"Tarsk HID Dedi FULL"});
  TclsHID& core = Core();

  core.GetNextDevice();
  EXPECT_EQ(core.LastError(), 1) << "no cursor was set";
  EXPECT_EQ(core.DeviceCursor(), kNoEntry);

  core.GetFirstDevice();
  EXPECT_EQ(core.LastError(), 0);
  EXPECT_EQ(core.Get_CurrDevName(), u"Tarsk HID Dedi FULL");
  EXPECT_EQ(core.Get_CurrDevVer(), u"9.2F");
  EXPECT_EQ(core.Get_CurrDevSerial(), u"10.27.44.61");

  core.GetNextDevice();
  EXPECT_EQ(core.LastError(), 1);
  EXPECT_EQ(core.DeviceCursor(), kNoEntry);
  EXPECT_EQ(core.Get_CurrDevName(), u"");
  EXPECT_EQ(core.Get_CurrDevSerial(), u"");
}

TEST_F(RegistryTest, EmptyListReportsNoDevice) {
  TclsHID& core = Core();
  EXPECT_EQ(core.GetDeviceCount(), 0);
  core.GetFirstDevice();
  EXPECT_EQ(core.LastError(), 1);
  core.SelectDevice(u"0A1B2C3D");
  EXPECT_EQ(core.LastError(), 1);
}

TEST_F(RegistryTest, SelectsByHexadecimalOrDottedSerialExactly) {
  Plug({.serial = u"0A1B2C3D"});
  TclsHID& core = Core();
  struct Case {
    std::u16string text;
    bool selects;
  } cases[] = {
      {u"0A1B2C3D", true}, {u"10.27.44.61", true}, {u"0a1b2c3d", false},
      {u"0A1B2C3", false}, {u"", false},          {u"10.27.44.62", false},
  };
  for (const Case& c : cases) {
    core.SelectDevice(c.text);
    EXPECT_EQ(core.LastError(), c.selects ? 0 : 1) << ToUtf8(c.text);
    EXPECT_EQ(core.SelectionKind(), c.selects ? kSelectionHidKey : kSelectionNone) << ToUtf8(c.text);
    EXPECT_EQ(core.SelectedIndex(), c.selects ? 0 : kNoEntry);
    EXPECT_EQ(core.Get_SelectedDevSerial(), c.selects ? u"10.27.44.61" : u"");
  }
}

TEST_F(RegistryTest, FailedSelectionDropsTheEarlierOne) {
  Plug({.serial = u"0A1B2C3D"});
  TclsHID& core = Core();
  core.SelectDevice(u"0A1B2C3D");
  ASSERT_EQ(core.LastError(), 0);
  core.SelectDevice(u"FFFFFFFF");
  EXPECT_EQ(core.LastError(), 1);
  EXPECT_EQ(core.SelectedSerial(), u"");
  EXPECT_EQ(core.SelectedIndex(), kNoEntry);
  EXPECT_FALSE(core.RequireSelection());
  EXPECT_EQ(core.LastError(), 132);
}

TEST_F(RegistryTest, DottedSerialOfSixteenDigitsNeedsAllFieldsInTheLibrary) {
  Plug({.serial = u"0000000A0B0C0D0E"});
  Plug({.serial = u"0000000A"});
  TclsHID& library = Core(CoreVariant::Library);
  library.SelectDevice(u"0.0.0.10.11.12.13.14");
  EXPECT_EQ(library.SelectedIndex(), 0);
  // The service and the tool convert exactly four fields, whatever was given.
  TclsHID& tool = Core(CoreVariant::Tool);
  tool.SelectDevice(u"0.0.0.10.11.12.13.14");
  EXPECT_EQ(tool.SelectedIndex(), 1);
  EXPECT_EQ(tool.SelectedSerial(), u"0000000A");
}

TEST_F(RegistryTest, DuplicateSerialsSelectTheLastListedKey) {
  Plug({.serial = u"0A1B2C3D", .product = u"first"});
  Plug({.serial = u"0A1B2C3D", .product = u"second"});
  TclsHID& core = Core();
  core.SelectDevice(u"0A1B2C3D");
  EXPECT_EQ(core.SelectedIndex(), 1);
  EXPECT_EQ(core.Get_SelectedDevName(), u"second");
}

TEST_F(RegistryTest, VersionSuffixFollowsTheProductString) {
  struct Case {
    std::u16string product;
    std::uint16_t release;
    CoreVariant variant;
    std::u16string version;
  } cases[] = {
      {u"Dedi with Data FULL", 0x0902, CoreVariant::Library, u"9.2DP"},
      {u"Dedi FULL", 0x0902, CoreVariant::Library, u"9.2F"},
      {u"Dedi 15", 0x0902, CoreVariant::Library, u"9.2F"},
      {u"Dedi 15", 0x0902, CoreVariant::Service, u"9.2"},
      {u"Dedi", 0x0F01, CoreVariant::Library, u"15.1"},
      {u"Dedi full", 0x0100, CoreVariant::Tool, u"1.0"},
  };
  for (const Case& c : cases) {
    bus_->Unplug(u"0A1B2C3D");
    Plug({.product = c.product, .release = c.release});
    TclsHID& core = Core(c.variant);
    core.SelectDevice(u"0A1B2C3D");
    EXPECT_EQ(core.Get_SelectedDevVer(), c.version) << ToUtf8(c.product);
    EXPECT_EQ(core.GetVersion(), c.version.substr(0, c.version.find_first_of(u"DF"))) << "no suffix there";
  }
}

TEST_F(RegistryTest, QueriesNeverChangeTheErrorNumber) {
  Plug();
  TclsHID& core = Core();
  core.SetLastError(42);
  core.Get_CurrDevName();
  core.Get_CurrDevVer();
  core.Get_CurrDevSerial();
  core.Get_SelectedDevName();
  core.Get_SelectedDevVer();
  core.Get_SelectedDevSerial();
  core.Get_ErrDescr();
  core.Get_ErrDescrFA();
  EXPECT_EQ(core.LastError(), 42);
}

TEST_F(RegistryTest, ErrorTextsFollowTheVariant) {
  TclsHID& library = Core(CoreVariant::Library);
  library.SetLastError(29);
  EXPECT_EQ(library.Get_ErrDescr(), u"UNKNOWN ERROR");
  TclsHID& service = Core(CoreVariant::Service);
  service.SetLastError(29);
  EXPECT_EQ(service.Get_ErrDescr(), u"Not logged in webserver OR session timeout");
  service.SetLastError(0x180);  // only the low byte is kept
  EXPECT_EQ(service.LastError(), 0x80);
}

// ---- arrivals and removals -------------------------------------------------

TEST_F(RegistryTest, NewlyPluggedKeyAppearsAtTheNextCall) {
  TclsHID& core = Core();
  EXPECT_EQ(core.GetDeviceCount(), 0);
  Plug({.serial = u"0A1B2C3D"});
  EXPECT_EQ(core.GetDeviceCount(), 1);
  core.SelectDevice(u"0A1B2C3D");
  EXPECT_EQ(core.LastError(), 0);
}

TEST_F(RegistryTest, UnpluggedSelectedKeyFailsWithDeviceNotFound) {
  TclsHID& core = SelectedCore();
  bus_->Unplug(u"0A1B2C3D");
  bus_->StartRecording();
  EXPECT_EQ(core.GetMemorySize(), 0);
  EXPECT_EQ(core.LastError(), 1);
  EXPECT_TRUE(bus_->TakeRecorded().empty());
  EXPECT_EQ(core.SelectionKind(), kSelectionHidKey) << "unplugging does not change the selection";

  Plug();  // the same key back at the same index
  EXPECT_EQ(core.GetMemorySize(), 400);
  EXPECT_EQ(core.LastError(), 0);
}

TEST_F(RegistryTest, AnotherKeyAtTheSameIndexFailsWithDeviceNotFound) {
  TclsHID& core = SelectedCore();
  bus_->Unplug(u"0A1B2C3D");
  Plug({.serial = u"11223344"});
  core.GetMemorySize();
  EXPECT_EQ(core.LastError(), 1);
  EXPECT_EQ(core.Get_SelectedDevSerial(), u"17.34.51.68") << "the queries read what is at the index now";
}

TEST_F(RegistryTest, DataErrorOfTheHidLayerSetsError28) {
  Plug();
  TclsHID& core = Core();
  core.SetLastError(0);
  bus_->ReportDataError();
  core.GetDeviceCount();
  EXPECT_EQ(core.LastError(), 28);
}

}  // namespace
}  // namespace dedi::testing
