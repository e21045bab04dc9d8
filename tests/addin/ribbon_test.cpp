// The ribbon description of each path, byte for byte, over which programs
// are installed; the pictures and the button dispatch.

#include "addin_fixture.h"
#include "platform/office/custom_ui.h"

namespace addin_test {
namespace {

// Checks the ribbon text the add-in gives the host against strings put together from the constants
// here, then the pictures and actions that text refers to by name. Since the comparison is exact,
// attribute order and the blank in the ribbon tag count too, and a change to the add-in's text has
// to be repeated here. Each installed program adds its button between a fixed head and tail, in
// button order. The buttons name GetImage and mybuttons, which the later tests call with the same
// ids the buttons carry.
constexpr const char* kHead = "<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"><ribbon ><tabs>";
constexpr const char* kTail = "</group ></tab></tabs></ribbon></customUI>";
// idMso places the group on the host's built-in slide show tab, while the WPS text below uses id
// and so brings a tab of its own.
constexpr const char* kPptTab = "<tab idMso=\"TabSlideShow\"><group id=\"SampleGroup2\" label=\"Zorvia\">";
constexpr const char* kWpsTab = "<tab id=\"CustomTab\" label=\"Zorvia\"><group id=\"SampleGroup2\" label=\"Zorvia\">";
// imageMso names a picture built into the host. The WPS variants of the first two buttons ask
// GetImage instead; the third and fourth buttons do so on both paths.
constexpr const char* kPpt1 =
    "<button id=\"Button1\" label=\"时钟设置\" size=\"large\" imageMso=\"StartAfterPrevious\" onAction=\"mybuttons\"/>";
constexpr const char* kPpt2 =
    "<button id=\"Button2\" label=\"Brisquet\" size=\"large\" imageMso=\"StartTimer\" onAction=\"mybuttons\"/>";
constexpr const char* kWps1 =
    "<button id=\"Button1\" label=\"时钟设置\" size=\"large\" getImage=\"GetImage\" onAction=\"mybuttons\"/>";
constexpr const char* kWps2 =
    "<button id=\"Button2\" label=\"Brisquet\" size=\"large\" getImage=\"GetImage\" onAction=\"mybuttons\"/>";
constexpr const char* k3 = "<button id=\"Button3\" label=\"Dolvane\" size=\"large\" getImage=\"GetImage\" onAction=\"mybuttons\"/>";
constexpr const char* k4 = "<button id=\"Button4\" label=\"Kestrum\" size=\"large\" getImage=\"GetImage\" onAction=\"mybuttons\"/>";

struct RibbonCase {
  const char* label;
  HostPath path;
  // Position i stands for button i + 1, in the order of the keys and programs arrays in the test.
  const char* installed;  // programs 1-4 present: "1010"
  std::string expected;
};

// The settings button is put in whatever is installed, so the PowerPoint text is never without a
// button. The WPS text has no such fixed button and can hold an empty group.
std::string ppt(std::string buttons) { return std::string(kHead) + kPptTab + kPpt1 + buttons + kTail; }
std::string wps(std::string buttons) { return std::string(kHead) + kWpsTab + buttons + kTail; }

class Ribbon : public AddinTest, public ::testing::WithParamInterface<RibbonCase> {};

TEST_P(Ribbon, EqualsTheDescriptionForTheInstalledPrograms) {
  const auto& c = GetParam();
  const char* keys[] = {"Velmora", "Brisquet", "Dolvane", "Kestrum"};
  const char* programs[] = {"Mernoc", "Lumtrel", "Varnoth", "Kestrum"};
  for (int i = 0; i < 4; ++i) {
    const auto folder = s.install_folder() / keys[i];
    ASSERT_TRUE(s.files().make_folders(folder));
    // Folders recorded with and without a trailing separator alike.
    set("pathget", folder.string() + (i % 2 ? "/" : ""), keys[i]);
    // The folder and its pathget exist in every row, so the program file alone decides whether a
    // button appears.
    if (c.installed[i] == '1') {
      ASSERT_TRUE(s.files().write_file(folder / programs[i], "x"));
    }
  }
  connect(c.path, c.path == HostPath::wps9 ? "12.0" : "16.0");
  const std::string xml = quorin32->GetCustomUI("Microsoft.PowerPoint.Presentation");
  EXPECT_EQ(xml, c.expected);
  // A second check that the expected text is also well formed for the parser, which string
  // equality alone would not show.
  EXPECT_TRUE(office::parse_custom_ui(xml).ui.has_value());
}

// "0101" has Lumtrel and Kestrum present, so the expected text is the fixed settings button, then
// kPpt2, then k4.
INSTANTIATE_TEST_SUITE_P(
    Programs, Ribbon,
    ::testing::Values(RibbonCase{"PowerPointNone", HostPath::powerpoint, "0000", ppt("")},
                      RibbonCase{"PowerPointAll", HostPath::powerpoint, "1111", ppt(std::string(kPpt2) + k3 + k4)},
                      RibbonCase{"PowerPointSome", HostPath::powerpoint, "0101", ppt(std::string(kPpt2) + k4)},
                      RibbonCase{"WpsNone", HostPath::wps9, "0000", wps("")},
                      RibbonCase{"WpsAll", HostPath::wps9, "1111", wps(std::string(kWps1) + kWps2 + k3 + k4)},
                      RibbonCase{"WpsSettingsOnly", HostPath::wps9, "1000", wps(kWps1)},
                      RibbonCase{"WpsSiblings", HostPath::wps9, "0011", wps(std::string(k3) + k4)}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(AddinTest, GetImageGivesOurPicturesAndNothingForOtherIds) {
  connect(HostPath::wps9, "12.0");
  for (const char* id : {"Button1", "Button2", "Button3", "Button4"}) {
    const auto picture = quorin32->invoke_get_image("GetImage", {id, ""});
    ASSERT_FALSE(picture.is_null()) << id;
    EXPECT_EQ(picture.width_px(), 32);
    EXPECT_EQ(picture.height_px(), 32);
    EXPECT_EQ(picture.image().depth(), 24);
    // A white corner pixel shows that the picture has a painted background and not leftover
    // memory.
    EXPECT_EQ(picture.image().pixelColor(0, 0), QColor(Qt::white)) << id;
  }
  // Guards against one picture being returned for every id.
  EXPECT_NE(quorin32->GetImage({"Button1", ""}).image(), quorin32->GetImage({"Button2", ""}).image());
  EXPECT_TRUE(quorin32->GetImage({"Button5", ""}).is_null());
}

TEST_F(AddinTest, MybuttonsStartsTheProgramOfTheButton) {
  // The programs are installed only after the connection, so each press has to look up its folder
  // afresh.
  connect(HostPath::powerpoint, "16.0");
  const char* keys[] = {"Velmora", "Brisquet", "Dolvane", "Kestrum"};
  const char* programs[] = {"Mernoc", "Lumtrel", "Varnoth", "Kestrum"};
  for (int i = 0; i < 4; ++i) {
    const auto folder = s.install_folder() / keys[i];
    ASSERT_TRUE(s.files().make_folders(folder));
    set("pathget", folder.string(), keys[i]);
    ASSERT_TRUE(s.files().write_file(folder / programs[i], "x"));
    s.fake_launcher().add_program(folder / programs[i]);
  }
  // Drops any start made by the connection, leaving only those caused by the buttons.
  s.fake_launcher().starts.clear();
  // Button9 belongs to no program. The four names expected below also show that it started
  // nothing.
  for (const char* id : {"Button1", "Button2", "Button3", "Button4", "Button9"}) {
    quorin32->invoke_action("mybuttons", {id, ""});
  }
  EXPECT_EQ(started(), (std::vector<std::string>{"Mernoc", "Lumtrel", "Varnoth", "Kestrum"}));
}

}  // namespace
}  // namespace addin_test
