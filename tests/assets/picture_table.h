/*
 * Keeps, as compile-time data, one row for each picture that the picture tests walk, so the same
 * list drives the loading checks, the folder check and the contact sheets. A row's name is turned
 * into the path of an SVG drawing, its size is compared with what the image item reports, and its
 * theme or plate picks the background the drawing must stand out from. The folder check runs both
 * ways: a drawing without a row fails, and so does a row without a drawing. Adding, renaming or
 * deleting a drawing therefore means changing its row here as well.
 */
#pragma once

// Every picture the views show, by the name they give it, with the size
// they show it at, the theme it is drawn for and, for a white drawing that
// sits on a coloured base, that base's colour.
namespace pictures {

// The tests pass a value on as an int, through a test data column, and cast the enumerators the
// same way to compare. Both means the drawing is tried on the light and on the dark background,
// and has to stand out from each of them.
enum class Theme { Light, Dark, Both };

// An aggregate filled by position: the rows below give bare values, so reordering the members, or
// putting a new one before the last, changes what the rows mean.
struct Picture
{
    // Written with folder and extension, but just the part between the last slash and the last dot
    // finds the drawing: "images/google.png" leads to google.svg. Two rows that differ in folder
    // or extension alone would therefore clash. The name also serves as the tag of the row's test.
    const char *name;
    // Logical size, as a double because a view may use fractions: home_updown is 5 by 7.5.
    double width;
    double height;
    // Decides the test background when there is no plate; the contact sheets print it next to the
    // size in either case.
    Theme theme;
    // Empty means no coloured base, which lets most rows leave it out. When set, it replaces the
    // theme's background in the visibility check and has to be a text that QColor can read, such
    // as "#3A7BFF".
    const char *plate = "";
};

using enum Theme;

// The order of the rows is the order of the cells on the contact sheets, eight to a line. A name
// may appear once, even if two views show the picture, because a second row for the same drawing
// fails the folder check.
inline constexpr Picture kAll[] = {
    // top bar: balance refresh, menu arrows, shop, avatar, theme toggle, messages
    {"images/home_relod.png", 15, 15, Light},
    {"images/darkhome_relod.png", 15, 15, Dark},
    {"images/home_personup.png", 8, 5, Light},
    {"images/darkhome_personup.png", 8, 5, Dark},
    {"images/home_persondown.png", 8, 5, Light},
    {"images/darkhome_persondown.png", 8, 5, Dark},
    {"images/home_shopBot.png", 30, 35, Both},
    {"images/home_shop.png", 16, 16, Both, "#3A7BFF"},
    {"images/head_image.png", 26, 26, Both},
    {"images/home_dark_black.png", 20, 20, Light},
    {"images/home_messagelightHover.png", 20, 20, Light},
    {"images/light.png", 20, 20, Dark},
    {"images/home_messageHover.png", 20, 20, Dark},
    {"images/home_message_black.png", 20, 20, Light},
    {"images/darkmessga.png", 20, 20, Dark},
    {"images/home_message_blue.png", 20, 20, Both},
    // balance-kind menu check marks
    {"images/homeselect.png", 12, 12, Light},
    {"images/darkhomeselect.png", 12, 12, Dark},
    {"images/homeunselect.png", 12, 12, Light},
    {"images/darkhomeunselect.png", 12, 12, Dark},
    // notice banner
    {"images/Lightnoteback.png", 260, 120, Light},
    {"images/darknoteback.png", 260, 120, Dark},
    {"images/lingdang.png", 24, 24, Both},
    {"images/VD.png", 80, 26, Both},
    // close controls of panels, dialogs and the advert
    {"images/home_invalidClose.png", 8, 8, Light},
    {"images/lightnorclose.png", 8, 8, Light},
    {"images/darkhome_invalidClose.png", 8, 8, Dark},
    {"images/PortForwardList_close.png", 12, 12, Both},
    {"images/darkPortForwardList_close.png", 12, 12, Dark},
    {"images/popup_close_nor.png", 30, 30, Both},
    {"images/popup_close_hov.png", 30, 30, Both},
    // personal centre
    {"images/CDK.png", 20, 20, Light},
    {"images/darkCDK.png", 20, 20, Dark},
    {"images/Cdkhover.png", 20, 20, Both},
    {"images/homeDis.png", 15, 13, Light},
    {"images/darkdishover.png", 15, 13, Dark},
    {"images/Dishover.png", 15, 13, Both},
    {"images/homeLike.png", 14, 14, Light},
    {"images/darkhomeLike.png", 14, 14, Dark},
    {"images/Likehover.png", 14, 14, Both},
    {"images/homeLung.png", 14, 14, Light},
    {"images/darkhomeLung.png", 14, 14, Dark},
    {"images/langhover.png", 14, 14, Both},
    {"images/homevit.png", 3, 6, Light},
    {"images/darkhomevit.png", 3, 6, Dark},
    {"images/homeemil.png", 11, 11, Light},
    {"images/darkhomeemil.png", 11, 11, Dark},
    // left column: logo, navigation, help links
    {"images/newlogos.png", 150, 36, Light},
    {"images/darknewlogos.png", 150, 36, Dark},
    {"images/ispProxyIconBlue.png", 18, 18, Light},
    {"images/ispProxyIconGray.png", 18, 18, Light},
    {"images/darkispProxyIconBlue.png", 18, 18, Dark},
    {"images/darkispProxyIconGray.png", 18, 18, Dark},
    {"images/settingIconBlue.png", 18, 18, Light},
    {"images/settingIconGray.png", 18, 18, Light},
    {"images/darksettingIconBlue.png", 18, 18, Dark},
    {"images/darksettingIconGray.png", 18, 18, Dark},
    {"images/home_static_blue.png", 18, 18, Light},
    {"images/home_static_glry.png", 18, 18, Light},
    {"images/darkhome_static_blue.png", 18, 18, Dark},
    {"images/darkhome_static_glry.png", 18, 18, Dark},
    {"images/Documentation.png", 18, 18, Light},
    {"images/LightdocHover.png", 18, 18, Light},
    {"images/darkDoc.png", 18, 18, Dark},
    {"images/DarkdocHover.png", 18, 18, Dark},
    {"images/Videotutorial.png", 18, 18, Light},
    {"images/LightVdoHover.png", 18, 18, Light},
    {"images/darkviddeo.png", 18, 18, Dark},
    {"images/DarkVdoHover.png", 18, 18, Dark},
    {"images/leftFeedback.png", 18, 18, Light},
    {"images/LightFedHover.png", 18, 18, Light},
    {"images/darkedit.png", 18, 18, Dark},
    {"images/DarkFedHover.png", 18, 18, Dark},
    // filter block, auto refresh, location boxes, bottom bar
    {"images/home_clean.png", 13, 15, Light},
    {"images/darkhome_clean.png", 13, 15, Dark},
    {"images/home_expand.png", 12, 12, Both},
    {"images/home_retract.png", 12, 12, Both},
    {"images/home_Refresh.png", 14, 14, Light},
    {"images/darkhome_Refresh.png", 14, 14, Dark},
    {"images/home_settingX.png", 14, 14, Light},
    {"images/darkhome_settingX.png", 14, 14, Dark},
    {"images/settingXblue.png", 14, 14, Both},
    {"images/up_gray.png", 8, 5, Light},
    {"images/darkup_gray.png", 8, 5, Dark},
    {"images/up_blue.png", 8, 5, Both},
    {"images/down_gray.png", 8, 5, Light},
    {"images/darkdown_gray.png", 8, 5, Dark},
    {"images/down_blue.png", 8, 5, Both},
    {"images/home_lan_up.png", 8, 5, Light},
    {"images/darkhome_lan_up.png", 8, 5, Dark},
    {"images/home_lan_down.png", 8, 5, Light},
    {"images/darkhome_lan_down.png", 8, 5, Dark},
    {"images/lanHelp.png", 12, 12, Both},
    // list rows and headers
    {"images/todylist_select.png", 15, 15, Light},
    {"images/darktodylist_select.png", 15, 15, Dark},
    {"images/todylist_unselect.png", 15, 15, Light},
    {"images/darktodylist_unselect.png", 15, 15, Dark},
    {"images/favorlist_edit.png", 8, 11, Light},
    {"images/darkfavorlist_edit.png", 8, 11, Dark},
    {"images/home_updown.png", 5, 7.5, Light},
    {"images/darkhome_updown.png", 5, 7.5, Dark},
    {"images/todylist_wenhao.png", 10, 10, Light},
    {"images/darktodylist_wenhao.png", 10, 10, Dark},
    // settings: launch-at-login toggle
    {"images/launch_select_nor.png", 29, 16, Both},
    {"images/launch_select_hov.png", 29, 16, Both},
    {"images/launch_unselect_nor.png", 29, 16, Light},
    {"images/launch_unselect_hov.png", 29, 16, Light},
    {"images/darklaunch_unselect_nor.png", 29, 16, Dark},
    {"images/darklaunch_unselect_hov.png", 29, 16, Dark},
    // dialogs and panels
    {"images/XXXTopmaskgroup.png", 300, 110, Both},
    {"images/newlogingLogo.png", 50, 50, Both},
    {"images/hide_password.png", 12, 14, Light},
    {"images/darkhide_password.png", 12, 14, Dark},
    {"images/show_password.png", 12, 14, Light},
    {"images/darkshow_password.png", 12, 14, Dark},
    {"images/google.png", 16, 16, Both},
    {"images/picrealod.png", 15, 15, Light},
    {"images/darkpicrealod.png", 15, 15, Dark},
    {"images/XXXfeedbackmessage.png", 10, 10, Both, "#000000"},
    {"images/nodata.png", 88, 88, Both},
    {"images/returnIPSuccess.png", 52, 52, Both},
    {"images/darkreturnIPFailed.png", 52, 52, Both},
    {"images/update_logo.png", 68, 67, Light},
};

} // namespace pictures
