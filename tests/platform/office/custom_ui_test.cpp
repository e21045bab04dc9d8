// Reading the custom UI description an add-in hands the host.

#include "platform/office/custom_ui.h"

#include <gtest/gtest.h>

namespace office = platform::office;

namespace {

// The markup is uneven on purpose: spaces before the closing bracket in "<ribbon >" and "</group
// >", non-ASCII labels, a group closed in its own tag. One tab names a built-in tab by idMso, the
// other brings its own id, and the two end up in separate fields, id_mso and id.
TEST(CustomUi, TabsGroupsAndButtonsInOrder) {
  const std::string xml =
      "<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"><ribbon ><tabs>"
      "<tab idMso=\"TabSlideShow\"><group id=\"SampleGroup2\" label=\"Zorvia\">"
      "<button id=\"Button1\" label=\"时钟设置\" size=\"large\" imageMso=\"StartAfterPrevious\" onAction=\"mybuttons\"/>"
      "<button id=\"Button3\" label=\"Dolvane\" size=\"large\" getImage=\"GetImage\" onAction=\"mybuttons\"/>"
      "</group ></tab><tab id=\"CustomTab\" label=\"Zorvia\"><group id=\"g\" label=\"G\"/></tab>"
      "</tabs></ribbon></customUI>";
  const auto r = office::parse_custom_ui(xml);
  ASSERT_TRUE(r.ui) << r.error;
  // The sizes are asserted, not just expected, because the lines below index into these vectors
  // and would read past the end if a tab were missing.
  ASSERT_EQ(r.ui->tabs.size(), 2u);
  const auto& tab = r.ui->tabs[0];
  EXPECT_EQ(tab.id_mso, "TabSlideShow");
  ASSERT_EQ(tab.groups.size(), 1u);
  EXPECT_EQ(tab.groups[0].label, "Zorvia");
  ASSERT_EQ(tab.groups[0].buttons.size(), 2u);
  const auto& b1 = tab.groups[0].buttons[0];
  EXPECT_EQ(b1.id, "Button1");
  EXPECT_EQ(b1.label, "时钟设置");
  EXPECT_EQ(b1.image_mso, "StartAfterPrevious");
  EXPECT_EQ(b1.on_action, "mybuttons");
  EXPECT_EQ(tab.groups[0].buttons[1].get_image, "GetImage");
  EXPECT_EQ(r.ui->tabs[1].id, "CustomTab");
  EXPECT_EQ(r.ui->tabs[1].label, "Zorvia");
}

TEST(CustomUi, EmptyTextIsAnEmptyRibbon) {
  const auto r = office::parse_custom_ui("");
  ASSERT_TRUE(r.ui);
  // ui is set here but holds no tabs. A caller has to tell this apart from a refusal, where ui
  // itself is unset and error gives the reason.
  EXPECT_TRUE(r.ui->tabs.empty());
}

TEST(CustomUi, OtherNamespacesAndBrokenXmlAreRefusedWithTheReason) {
  struct Case {
    const char* xml;
    const char* says;
  };
  // The first case is well-formed and differs from the accepted text only in its namespace, the
  // second has none, the third never closes its elements and the last is no XML.
  for (const Case c : {Case{"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\"/>", "namespace"},
                       Case{"<customUI/>", "namespace"},
                       Case{"<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"><ribbon>",
                            "not well-formed"},
                       Case{"plain text", "not well-formed"}}) {
    SCOPED_TRACE(c.xml);
    const auto r = office::parse_custom_ui(c.xml);
    EXPECT_FALSE(r.ui);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

}  // namespace
