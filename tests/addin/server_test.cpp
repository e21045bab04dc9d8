// The library as the host and zorvia-regsvr meet it: registration writes the
// class and add-in keys and removal takes away exactly those; the host loads
// the add-in through its registration and connects it.

#include "addin_fixture.h"
#include "platform/office/addin_loader.h"
#include "platform/office/registration.h"

namespace addin_test {
namespace {

// Every key and value of the store below the three roots, as text.
void dump(reg::Registry& r, reg::Root root, const std::string& key, std::vector<std::string>& out) {
  std::vector<reg::RawValue> values;
  r.enum_values(root, key, values);
  // One line per value, as root, key, name and data, so that a changed value shows up as a
  // different line.
  for (const auto& v : values) out.push_back(std::to_string(root) + "\\" + key + ":" + v.name + "=" + v.data);
  std::vector<std::string> subkeys;
  r.enum_subkeys(root, key, subkeys);
  for (const auto& sub : subkeys) {
    // At the root the key is empty and the subkey stands alone; otherwise a path would begin with
    // a backslash and not match a key name.
    const std::string path = key.empty() ? sub : key + "\\" + sub;
    // The key gets a line of its own, so that a key without values is noticed too.
    out.push_back(std::to_string(root) + "\\" + path);
    dump(r, root, path, out);
  }
}

std::vector<std::string> snapshot(reg::Registry& r) {
  std::vector<std::string> out;
  for (auto root : {reg::kClassesRoot, reg::kCurrentUser, reg::kLocalMachine}) dump(r, root, "", out);
  return out;
}

// Registration and removal both go through this cast, so both entry points must keep the same
// signature. The site is a local object and is valid only during the call.
std::int32_t call(const std::unique_ptr<office::AddinLibrary>& lib, const char* entry, reg::Registry& r) {
  const office::ServerSite site{office::kInterfaceVersion, &r};
  return reinterpret_cast<office::DllRegisterServerFn>(lib->entry(entry))(&site);
}

class Server : public AddinTest {
 protected:
  void SetUp() override {
    std::string error;
    // Opens the built library itself, so the tests pass through its exported entry points and not
    // through classes linked into the test.
    lib = office::AddinLibrary::open(QUORIN32_LIBRARY, error);
    ASSERT_TRUE(lib) << error;
    // Someone else's add-in and class, which removal must leave alone.
    ASSERT_TRUE(office::register_class(s.registry(), {"Other.Addin", "{00000000-0000-0000-0000-0000000000AA}", "/x.so"}));
    ASSERT_TRUE(office::write_addin_key(s.registry(), {reg::kLocalMachine, std::string(office::kPowerPointAddinsKey),
                                                       "Other.Addin", "Other", "", 3, 1}));
  }
  // Held for the whole test, because the entry points called by the tests belong to this library.
  std::unique_ptr<office::AddinLibrary> lib;
};

TEST_F(Server, RegistrationWritesTheNamedKeysAndRemovalTakesThemAway) {
  // Taken after SetUp, so it already contains the other add-in whose lines must survive.
  const auto before = snapshot(s.registry());
  ASSERT_EQ(call(lib, office::kDllRegisterServer, s.registry()), office::kOk);

  const auto registered = office::registered_library(s.registry(), "Quorin.Quorin32");
  ASSERT_TRUE(registered);
  // Both sides are normalised first, since the same file can be written as different paths.
  EXPECT_EQ(std::filesystem::weakly_canonical(*registered), std::filesystem::weakly_canonical(QUORIN32_LIBRARY));
  // One library serves both classes, so both names have to lead to the same file.
  EXPECT_EQ(office::registered_library(s.registry(), "Quorin.WPSV8"), registered);
  const std::string key = std::string(office::kPowerPointAddinsKey) + "\\Quorin.Quorin32";
  std::vector<reg::RawValue> values;
  ASSERT_EQ(s.registry().enum_values(reg::kLocalMachine, key, values), reg::kSuccess);
  std::vector<std::string> names;
  for (const auto& v : values) names.push_back(v.name);
  // The list is exact: an additional value under the key fails the test just as a missing one
  // does.
  EXPECT_EQ(names, (std::vector<std::string>{"CommandLineSafe", "Description", "FriendlyName", "LoadBehavior"}));
  reg::Value v;
  s.registry().query_value(reg::kLocalMachine, key, "Description", v);
  // std::get throws when the stored type differs, so this line and the LoadBehavior check test the
  // type as well as the value.
  EXPECT_EQ(std::get<std::string>(v), "用于PPT演示时倒计时");
  s.registry().query_value(reg::kLocalMachine, key, "LoadBehavior", v);
  EXPECT_EQ(std::get<std::int32_t>(v), 3);

  ASSERT_EQ(call(lib, office::kDllUnregisterServer, s.registry()), office::kOk);
  // What registration made is gone; the other add-in is untouched. Only the
  // common parent keys it needed may remain.
  auto after = snapshot(s.registry());
  // Lines are searched for one by one, so their order does not matter, and a changed value counts
  // as missing.
  for (const auto& line : before) EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
  // Extra lines are allowed as long as they do not contain "Quorin", which lets the shared parent
  // keys pass.
  for (const auto& line : after) {
    EXPECT_EQ(line.find("Quorin"), std::string::npos) << line;
  }
}

TEST_F(Server, TheHostLoadsTheRegisteredAddinAndConnectsIt) {
  // The loader finds the library by class name in the registry, so registration has to come first.
  ASSERT_EQ(call(lib, office::kDllRegisterServer, s.registry()), office::kOk);
  // The upper-case WPS in the folder selects the WPS 9 path; a lower-case one would not.
  office::HostConfig config{HostPath::wps9, "12.0", "/opt/WPS Office"};
  host = std::make_unique<office::MemoryHost>(config, &running);
  office::HostSite site{s, running};
  auto load = office::load_addin(s.registry(), "Quorin.Quorin32", site);
  ASSERT_TRUE(load.addin) << load.error;
  load.addin->object->OnConnection(host->app(), office::ConnectMode::startup, {"Quorin.Quorin32", ""});
  EXPECT_EQ(text("dllname"), "32");
  ASSERT_NE(load.addin->object->Ribbon(), nullptr);
  // CustomTab is the id used only in the WPS text, so finding it proves which path the connection
  // took.
  EXPECT_NE(load.addin->object->Ribbon()->GetCustomUI("x").find("CustomTab"), std::string::npos);
  auto v8 = office::load_addin(s.registry(), "Quorin.WPSV8", site);
  ASSERT_TRUE(v8.addin) << v8.error;
  // The WPS 8 class offers no ribbon, so a caller must test the pointer before using it. This
  // object is loaded but never connected, and so needs no disconnection.
  EXPECT_EQ(v8.addin->object->Ribbon(), nullptr);
  load.addin->object->OnDisconnection(office::RemoveMode::host_shutdown);
}

}  // namespace
}  // namespace addin_test
