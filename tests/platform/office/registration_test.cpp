// Where add-ins are registered and which ones each host path loads.

#include "platform/office/registration.h"

#include <gtest/gtest.h>

namespace office = platform::office;
namespace reg = platform::registry;
using office::HostPath;

namespace {

class Registration : public ::testing::Test {
 protected:
  // The closing 1 in the entry is stored as CommandLineSafe. An ASSERT in a helper like this only
  // leaves the helper; the test goes on with the failure recorded.
  void addin(reg::Root root, std::string_view key, std::string progid, int load_behavior) {
    ASSERT_TRUE(office::write_addin_key(*r, {root, std::string(key), progid, "Zorvia", "用于PPT演示时倒计时",
                                             load_behavior, 1}));
  }
  // The allowed ProgID is the name of the value, not its data, so a reader of the list has to go
  // by value names.
  void white_list(std::string progid) {
    ASSERT_EQ(r->create_key(reg::kCurrentUser, office::kWpsWhiteListKey), 0);
    ASSERT_EQ(r->set_value(reg::kCurrentUser, office::kWpsWhiteListKey, progid, reg::kRegSz, std::string()), 0);
  }
  // Each test gets a fresh fixture and with it a new fake registry, so no keys carry over from one
  // test to the next.
  std::unique_ptr<reg::Registry> r = reg::make_fake_registry();
};

TEST_F(Registration, AddinKeyHoldsTheFourValues) {
  addin(reg::kLocalMachine, office::kPowerPointAddinsKey, "Quorin.Quorin32", 3);
  const std::string key = "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin.Quorin32";
  reg::Value v;
  ASSERT_EQ(r->query_value(reg::kLocalMachine, key, "LoadBehavior", v), 0);
  // The two numbers are compared as numeric values and the two texts as strings; the type matters,
  // because a LoadBehavior stored as text does not load the add-in.
  EXPECT_EQ(v, reg::Value(3));
  ASSERT_EQ(r->query_value(reg::kLocalMachine, key, "CommandLineSafe", v), 0);
  EXPECT_EQ(v, reg::Value(1));
  ASSERT_EQ(r->query_value(reg::kLocalMachine, key, "FriendlyName", v), 0);
  EXPECT_EQ(v, reg::Value(std::string("Zorvia")));
  ASSERT_EQ(r->query_value(reg::kLocalMachine, key, "Description", v), 0);
  EXPECT_EQ(v, reg::Value(std::string("用于PPT演示时倒计时")));
  EXPECT_TRUE(office::delete_addin_key(*r, reg::kLocalMachine, office::kPowerPointAddinsKey, "Quorin.Quorin32"));
  EXPECT_EQ(r->open_key(reg::kLocalMachine, key), reg::kNotFound);
}

// The lookup takes two steps: the ProgID leads to the CLSID, and the InprocServer32 key below that
// holds the library path. Either part missing means no library, even if the other is intact.
TEST_F(Registration, ClassRegistrationMapsTheProgIdToItsLibrary) {
  const std::string clsid = "{6F1C3A52-0D4B-4E0F-9A51-2C7B1E9D4A10}";
  EXPECT_EQ(office::registered_library(*r, "Quorin.Quorin32"), std::nullopt);
  ASSERT_TRUE(office::register_class(*r, {"Quorin.Quorin32", clsid, "/opt/zorvia/libQuorin32.so"}));
  EXPECT_EQ(office::registered_library(*r, "quorin.quorin32"), std::filesystem::path("/opt/zorvia/libQuorin32.so"));
  reg::Value v;
  ASSERT_EQ(r->query_value(reg::kClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "", v), 0);
  EXPECT_EQ(v, reg::Value(std::string("/opt/zorvia/libQuorin32.so")));

  // A ProgID whose class entry is gone finds no library.
  ASSERT_EQ(r->delete_key(reg::kClassesRoot, "CLSID\\" + clsid + "\\InprocServer32"), 0);
  EXPECT_EQ(office::registered_library(*r, "Quorin.Quorin32"), std::nullopt);
  // Half of the class entry is already deleted at this point, so unregistering has to cope with a
  // partial registration and still remove both remaining keys.
  EXPECT_TRUE(office::unregister_class(*r, "Quorin.Quorin32", clsid));
  EXPECT_EQ(r->open_key(reg::kClassesRoot, "Quorin.Quorin32"), reg::kNotFound);
  EXPECT_EQ(r->open_key(reg::kClassesRoot, "CLSID\\" + clsid), reg::kNotFound);
  EXPECT_TRUE(office::unregister_class(*r, "Quorin.Quorin32", clsid));  // already gone: no error
}

// The user's add-ins come before the machine's, and one registered in both places is listed once.
// A load behavior of 3 loads at startup, 2 does not, so Off.Demand never shows up.
TEST_F(Registration, EachPathLoadsItsOwnAddinsAtStartup) {
  addin(reg::kCurrentUser, office::kPowerPointAddinsKey, "Quorin.Quorin32", 3);
  addin(reg::kLocalMachine, office::kPowerPointAddinsKey, "Quorin.Quorin32", 3);  // the same one, once
  addin(reg::kLocalMachine, office::kPowerPointAddinsKey, "Other.Machine", 3);
  addin(reg::kCurrentUser, office::kPowerPointAddinsKey, "Off.Demand", 2);
  addin(reg::kCurrentUser, office::kWpsAddinsKey, "Quorin.WPSV8", 3);

  using V = std::vector<std::string>;
  EXPECT_EQ(office::startup_addins(*r, HostPath::powerpoint, "16.0"), (V{"Quorin.Quorin32", "Other.Machine"}));
  // WPS 9 reads the same keys but loads only what its white list allows.
  EXPECT_EQ(office::startup_addins(*r, HostPath::wps9, "12.0"), V{});
  white_list("quorin.quorin32");
  // The white list entry was written in lower case, yet it matches, and the result keeps the
  // spelling of the add-in key. Other.Machine is not on the list and stays out.
  EXPECT_EQ(office::startup_addins(*r, HostPath::wps9, "12.0"), V{"Quorin.Quorin32"});
  // WPS 8 reads a key of its own and loads Quorin.WPSV8 although the white list does not name it.
  EXPECT_EQ(office::startup_addins(*r, HostPath::wps8, "8.0"), V{"Quorin.WPSV8"});

  // The disabled list is per version.
  ASSERT_TRUE(office::disable_addin(*r, "16.0", "Quorin.Quorin32"));
  EXPECT_EQ(office::startup_addins(*r, HostPath::powerpoint, "16.0"), V{"Other.Machine"});
  // Only the list for 16.0 was written, so version 15.0 still loads both add-ins from the same
  // keys.
  EXPECT_EQ(office::startup_addins(*r, HostPath::powerpoint, "15.0"), (V{"Quorin.Quorin32", "Other.Machine"}));
  // Deleting the list (as the repair does) enables it again.
  ASSERT_EQ(r->delete_key(reg::kCurrentUser, office::disabled_items_key("16.0")), 0);
  EXPECT_EQ(office::startup_addins(*r, HostPath::powerpoint, "16.0"), (V{"Quorin.Quorin32", "Other.Machine"}));
}

// The 64-bit edition's setup registers an add-in by its manifest alone: no
// host here can load that, and none tries (so none complains at each start).
// A manifest beside a library of ours still loads, and an add-in key without
// either still comes up, so its missing library is reported.
TEST_F(Registration, AnAddinRegisteredOnlyByItsManifestIsPassedOver) {
  const std::string key = std::string(office::kPowerPointAddinsKey);
  // Quorin64 gets a manifest but no registered class, the one combination that is passed over.
  addin(reg::kCurrentUser, office::kPowerPointAddinsKey, "Quorin64", 3);
  ASSERT_EQ(r->set_value(reg::kCurrentUser, key + "\\Quorin64", "Manifest", reg::kRegSz,
                         std::string("/opt/zorvia/Quorin64.vsto|vstolocal")),
            0);
  addin(reg::kCurrentUser, office::kPowerPointAddinsKey, "Quorin.Quorin32", 3);
  ASSERT_EQ(r->set_value(reg::kCurrentUser, key + "\\Quorin.Quorin32", "Manifest", reg::kRegSz,
                         std::string("/opt/zorvia/Quorin32.vsto")),
            0);
  // This class entry is what keeps Quorin.Quorin32 in the result despite its manifest; without it,
  // it would look just like Quorin64 and be skipped.
  ASSERT_TRUE(office::register_class(*r, {"Quorin.Quorin32", "{1}", "/opt/zorvia/libQuorin32.so"}));
  addin(reg::kLocalMachine, office::kPowerPointAddinsKey, "Broken.One", 3);
  addin(reg::kCurrentUser, office::kPowerPointAddinsKey, "Empty.Manifest", 3);
  ASSERT_EQ(r->set_value(reg::kCurrentUser, key + "\\Empty.Manifest", "Manifest", reg::kRegSz, std::string()), 0);

  using V = std::vector<std::string>;
  // Empty.Manifest was written after Quorin.Quorin32 but is listed before it, so the order within
  // one root is not the order of writing. Broken.One comes last because it sits under the
  // machine's root.
  EXPECT_EQ(office::startup_addins(*r, HostPath::powerpoint, "16.0"),
            (V{"Empty.Manifest", "Quorin.Quorin32", "Broken.One"}));
}

// The key is written directly because the addin helper takes the load behavior as an int and could
// not store it as text. "3" would mean load at startup if it were a number; as a string the add-in
// is skipped without an error.
TEST_F(Registration, ALoadBehaviorThatIsNoNumberLoadsNothing) {
  ASSERT_EQ(r->create_key(reg::kCurrentUser, "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Odd.One"), 0);
  ASSERT_EQ(r->set_value(reg::kCurrentUser, "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Odd.One",
                         "LoadBehavior", reg::kRegSz, std::string("3")),
            0);
  EXPECT_TRUE(office::startup_addins(*r, HostPath::powerpoint, "16.0").empty());
}

}  // namespace
