// Loading add-in libraries through their registration: the stand-in add-in
// connects to an in-memory host, a library of another interface version or
// a registration without its library is refused with a reason.

#include "platform/office/addin_loader.h"

#include <gtest/gtest.h>

#include "platform/office/host_model.h"
#include "platform/office/registration.h"
#include "platform/services/fake_services.h"

namespace office = platform::office;

namespace {

// Gives each test a fresh registry, file store and table of running objects. A test registers a
// library first and then loads it by ProgID, so the registry is what links the two steps.
class AddinLoading : public ::testing::Test {
 protected:
  // Calls the library's own registration entry and leaves its answer in registration_result for
  // the test to judge, since one test expects a refusal. A failed ASSERT here returns from this
  // helper only, the test goes on, and registration_result then keeps its earlier value.
  void register_library(const char* file) {
    const office::ServerSite server_site{office::kInterfaceVersion, &services.registry()};
    auto library = office::AddinLibrary::open(file, why);
    ASSERT_TRUE(library) << why;
    const auto entry = reinterpret_cast<office::DllRegisterServerFn>(library->entry(office::kDllRegisterServer));
    ASSERT_NE(entry, nullptr);
    registration_result = entry(&server_site);
  }
  std::string log() {
    // A log that cannot be read counts as empty, so the comparison in the test fails and shows the
    // whole expected text.
    return services.files().read_file(log_file).value_or("");
  }

  // The order of these members matters: site is built from services and running, and log_file from
  // services, so both must be declared before them.
  platform::FakeServices services;
  office::RunningObjects running;
  office::HostSite site{services, running};
  std::filesystem::path log_file = services.install_folder() / "addin.log";
  std::string why;
  std::int32_t registration_result = -1;

  // The log's path has to be in the environment before a test opens the add-in, which is why it is
  // set here and not in the test body.
  void SetUp() override { services.fake_environment().set("ZORVIA_TEST_ADDIN_LOG", log_file.string()); }
};

TEST_F(AddinLoading, RegisteredAddinConnectsAndHearsTheHost) {
  register_library(RECORDING_ADDIN);
  ASSERT_EQ(registration_result, office::kOk);
  EXPECT_EQ(office::startup_addins(services.registry(), office::HostPath::powerpoint, "16.0"),
            std::vector<std::string>{"Quorin.Quorin32"});

  // The host is given the same table of running objects that site carries, which lets the add-in
  // find it there; the log shows this as "running object found".
  office::MemoryHost host({office::HostPath::powerpoint, "16.0", "/opt/Office"}, &running);
  auto load = office::load_addin(services.registry(), "Quorin.Quorin32", site);
  ASSERT_TRUE(load.addin) << load.error;
  auto& addin = *load.addin->object;
  addin.OnConnection(host.app(), office::ConnectMode::startup, {"Quorin.Quorin32", "Zorvia"});
  ASSERT_NE(addin.Ribbon(), nullptr);
  const auto xml = addin.Ribbon()->GetCustomUI("Microsoft.PowerPoint.Presentation");
  EXPECT_NE(xml.find("TabSlideShow"), std::string::npos);

  auto& d = host.app().open("/talks/a.pptx", {"One", "Two"});
  // Time is advanced by hand after the show starts and again after the move to the next slide,
  // before the button is looked for. The log has one line for each slide shown.
  d.Run();
  services.advance(100);
  d.SlideShowWindow().View().Next();
  services.advance(100);
  // The cast is unchecked and relies on the first control of this bar being the add-in's button;
  // the caption check that follows confirms which control was found.
  auto& button = static_cast<office::BarControl&>(host.app().CommandBars().Item("Slide Show").Controls().Item(1));
  EXPECT_EQ(button.Caption(), "显示Zorvia");
  host.app().click(button);
  // The show ends before the add-in is disconnected, so that SlideShowEnd is still heard and comes
  // before OnDisconnection in the log.
  d.SlideShowWindow().View().Exit();
  addin.OnDisconnection(office::RemoveMode::host_shutdown);
  // Disconnecting must take the button off the bar, and looking up a control that is not there
  // throws.
  EXPECT_THROW(host.app().CommandBars().Item("Slide Show").Controls().Item("显示Zorvia"), office::Error);

  const std::string expected =
      "created Quorin.Quorin32\n"
      "OnConnection Quorin.Quorin32 mode=1 name=Microsoft PowerPoint version=16.0 wps=0\n"
      "button on bar 3\n"
      "running object found\n"
      "frame missing\n"
      "GetCustomUI Microsoft.PowerPoint.Presentation\n"
      "SlideShowBegin a.pptx windows=1 slides=2\n"
      "slide 1\n"
      "slide 2\n"
      "Click 显示Zorvia menus=0\n"
      "SlideShowEnd a.pptx windows=1\n"
      "OnDisconnection mode=0\n";
  // The whole log is compared, so an extra, missing or reordered call fails the test as surely as
  // a wrong value.
  EXPECT_EQ(log(), expected);
  load.addin.reset();  // the library closes once its object is gone
}

// The four cases share one registry and their order counts: the first needs it empty, and each
// later one registers the same ProgID again with a different library path. Every refusal is
// recognised by a part of its message, so a load that fails for another reason does not pass.
TEST_F(AddinLoading, RefusalsSayWhy) {
  // Nothing registered for the ProgID.
  auto none = office::load_addin(services.registry(), "Quorin.Quorin32", site);
  EXPECT_FALSE(none.addin);
  EXPECT_NE(none.error.find("no library is registered"), std::string::npos) << none.error;

  // Another interface version: the library itself refuses to register here,
  // so point the class at it by hand, as an old installation would have.
  register_library(MISMATCH_ADDIN);
  // A refused registration is a result of its own, told apart from a library that could not be
  // opened or lacks the entry point, where the helper's ASSERTs fail.
  EXPECT_EQ(registration_result, office::kInterfaceMismatch);
  ASSERT_TRUE(office::register_class(services.registry(), {"Quorin.Quorin32", "{1}", MISMATCH_ADDIN}));
  auto old = office::load_addin(services.registry(), "Quorin.Quorin32", site);
  EXPECT_FALSE(old.addin);
  EXPECT_NE(old.error.find("built for add-in interface version 99"), std::string::npos) << old.error;

  // The registered library is gone.
  ASSERT_TRUE(office::register_class(services.registry(), {"Quorin.Quorin32", "{1}", "/nonexistent/libQuorin32.so"}));
  auto missing = office::load_addin(services.registry(), "Quorin.Quorin32", site);
  EXPECT_FALSE(missing.addin);
  EXPECT_NE(missing.error.find("/nonexistent/libQuorin32.so does not exist"), std::string::npos) << missing.error;

  // A file that is no library.
  const auto junk = services.install_folder() / "junk.so";
  // This file exists, so the refusal has to come from opening it and not from the missing-file
  // case above.
  ASSERT_TRUE(services.files().write_file(junk, "not a library"));
  ASSERT_TRUE(office::register_class(services.registry(), {"Quorin.Quorin32", "{1}", junk}));
  auto broken = office::load_addin(services.registry(), "Quorin.Quorin32", site);
  EXPECT_FALSE(broken.addin);
  EXPECT_NE(broken.error.find("could not be opened"), std::string::npos) << broken.error;
}

}  // namespace
