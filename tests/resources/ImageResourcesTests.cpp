/*
 * Checks the picture resources of the application against the names and sizes its screens rely on.
 * A table of names with sizes in points drives the lookup test and also stands in for picture
 * families whose names are formatted at run time. A shared fixture points the main bundle at the
 * source tree's resources and empties the picture cache around each test. The remaining tests
 * start from the other side: the drawings on disk, the drawings made by the build, the string
 * literals in the source folders and the menu-icon map. The last one probes single pixels of the
 * guide pictures at places computed from the first page's layout.
 */
#include "platform/base/Bundle.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace qx;

namespace {

// One expected picture. The lookup test compares the sizes with what the catalogue returns, and
// the source-scanning test matches formatted names against the name field, so a new member of a
// family needs its own row here.
struct NamedImage {
    // Compared as a whole with a formatted family name, so a row that carries an extension is
    // matched only by a format that carries it too.
    const char* name; // as the screens ask for it, extension included where they give one
    // Fractions are allowed as long as the pixel width is understood: 12.5 points at scale 2 is 25
    // pixels.
    double width; // points
    double height;
    // Used only in failure messages, to tell a maintainer which part of the screens has lost its
    // picture.
    const char* shows;
};

// Every picture the screens name, at the size in points their layouts are made for. Families that
// the code formats with a number or the screen size are listed one member a line.
const NamedImage s_images[] = {
    { "320x480_1", 320, 480, "one-time guide: first page, entrances" },
    { "320x480_2", 320, 480, "one-time guide: first page, tab bar" },
    { "320x480_3", 320, 480, "one-time guide: first page, to-do list" },
    { "320x480_4", 320, 480, "one-time guide: the more button" },
    { "320x480_5", 320, 480, "one-time guide: workflow actions" },
    { "320x480_6", 320, 480, "one-time guide: report actions" },
    { "320x568_1", 320, 568, "one-time guide: first page, entrances" },
    { "320x568_2", 320, 568, "one-time guide: first page, tab bar" },
    { "320x568_3", 320, 568, "one-time guide: first page, to-do list" },
    { "320x568_4", 320, 568, "one-time guide: the more button" },
    { "320x568_5", 320, 568, "one-time guide: workflow actions" },
    { "320x568_6", 320, 568, "one-time guide: report actions" },
    { "375x667_1", 375, 667, "one-time guide: first page, entrances" },
    { "375x667_2", 375, 667, "one-time guide: first page, tab bar" },
    { "375x667_3", 375, 667, "one-time guide: first page, to-do list" },
    { "375x667_4", 375, 667, "one-time guide: the more button" },
    { "375x667_5", 375, 667, "one-time guide: workflow actions" },
    { "375x667_6", 375, 667, "one-time guide: report actions" },
    { "414x736_1", 414, 736, "one-time guide: first page, entrances" },
    { "414x736_2", 414, 736, "one-time guide: first page, tab bar" },
    { "414x736_3", 414, 736, "one-time guide: first page, to-do list" },
    { "414x736_4", 414, 736, "one-time guide: the more button" },
    { "414x736_5", 414, 736, "one-time guide: workflow actions" },
    { "414x736_6", 414, 736, "one-time guide: report actions" },
    { "Guide_page_320x480_1", 320, 480, "welcome page 1" },
    { "Guide_page_320x480_2", 320, 480, "welcome page 2" },
    { "Guide_page_320x480_3", 320, 480, "welcome page 3" },
    { "Guide_page_320x568_1", 320, 568, "welcome page 1" },
    { "Guide_page_320x568_2", 320, 568, "welcome page 2" },
    { "Guide_page_320x568_3", 320, 568, "welcome page 3" },
    { "Guide_page_375x667_1", 375, 667, "welcome page 1" },
    { "Guide_page_375x667_2", 375, 667, "welcome page 2" },
    { "Guide_page_375x667_3", 375, 667, "welcome page 3" },
    { "Guide_page_414x736_1", 414, 736, "welcome page 1" },
    { "Guide_page_414x736_2", 414, 736, "welcome page 2" },
    { "Guide_page_414x736_3", 414, 736, "welcome page 3" },
    { "icon_app_icon", 60, 60, "application icon in the push banner" },
    { "icon_article1", 14, 20, "article of the first kind" },
    { "icon_article2", 14, 20, "article of other kinds" },
    { "icon_aticle_attachments", 30, 30, "article attachments" },
    { "icon_back", 12, 21, "back button" },
    { "icon_back_5", 25, 25, "back over a picture" },
    { "icon_calender", 30, 30, "pick a date" },
    { "icon_call", 30, 30, "call" },
    { "icon_camera", 40, 40, "change the portrait" },
    { "icon_character", 30, 30, "my position" },
    { "icon_chat_button", 44, 30, "comment on the item" },
    { "icon_chat_button_press", 44, 30, "comment on the item, pressed" },
    { "icon_chat_input_add0", 40, 40, "share panel" },
    { "icon_chat_input_add1", 40, 40, "share panel, pressed" },
    { "icon_chat_input_emotion0", 40, 40, "emoji keyboard" },
    { "icon_chat_input_emotion1", 40, 40, "emoji keyboard, pressed" },
    { "icon_chat_input_keyboard0", 40, 40, "back to the keyboard" },
    { "icon_chat_input_keyboard1", 40, 40, "back to the keyboard, pressed" },
    { "icon_chat_input_voice0", 40, 40, "voice input" },
    { "icon_chat_input_voice1", 40, 40, "voice input, pressed" },
    { "icon_chat_receive_nor", 60, 50, "received message bubble" },
    { "icon_chat_receive_voice", 12.5, 17, "received voice message" },
    { "icon_chat_receive_voice_playing1", 12.5, 17, "received voice playing, frame 1" },
    { "icon_chat_receive_voice_playing2", 12.5, 17, "received voice playing, frame 2" },
    { "icon_chat_receive_voice_playing3", 12.5, 17, "received voice playing, frame 3" },
    { "icon_chat_record_cancel", 100, 100, "release to cancel the recording" },
    { "icon_chat_recording", 62, 100, "recording microphone" },
    { "icon_chat_recording_signal1", 38, 100, "recording level 1 of 8" },
    { "icon_chat_recording_signal2", 38, 100, "recording level 2 of 8" },
    { "icon_chat_recording_signal4", 38, 100, "recording level 4 of 8" },
    { "icon_chat_recording_signal6", 38, 100, "recording level 6 of 8" },
    { "icon_chat_recording_signal8", 38, 100, "recording level 8 of 8" },
    { "icon_chat_send_nor", 60, 50, "sent message bubble" },
    { "icon_chat_send_voice", 12.5, 17, "sent voice message" },
    { "icon_chat_send_voice_playing1", 12.5, 17, "sent voice playing, frame 1" },
    { "icon_chat_send_voice_playing2", 12.5, 17, "sent voice playing, frame 2" },
    { "icon_chat_send_voice_playing3", 12.5, 17, "sent voice playing, frame 3" },
    { "icon_chat_share_call", 60, 60, "phone call" },
    { "icon_chat_share_email", 60, 60, "e-mail" },
    { "icon_chat_share_message", 60, 60, "text message" },
    { "icon_chat_share_pic_album", 60, 60, "photo album" },
    { "icon_chat_share_pic_camera", 60, 60, "take a photo" },
    { "icon_clock", 30, 30, "pick a time" },
    { "icon_close_filter", 22, 22, "close a presented screen" },
    { "icon_communication", 20, 14, "comment count" },
    { "icon_consultant", 30, 30, "my consultant" },
    { "icon_create", 22, 22, "create a new item" },
    { "icon_delete_gray", 20, 20, "remove a remembered server" },
    { "icon_delete_red", 20, 20, "remove an image" },
    { "icon_destination_button", 40, 40, "destination pin" },
    { "icon_document_excel", 40, 40, "spreadsheet" },
    { "icon_document_html", 40, 40, "web page" },
    { "icon_document_image", 40, 40, "picture" },
    { "icon_document_pdf", 40, 40, "PDF document" },
    { "icon_document_ppt", 40, 40, "presentation" },
    { "icon_document_txt", 40, 40, "plain text" },
    { "icon_document_word", 40, 40, "Word document" },
    { "icon_down", 30, 30, "pull-down list" },
    { "icon_down_in_field", 20, 20, "open the list of tenants or users" },
    { "icon_download_delete", 20, 20, "remove a download" },
    { "icon_download_downloading", 30, 30, "download running or waiting" },
    { "icon_download_stop", 30, 30, "download paused" },
    { "icon_email", 30, 30, "e-mail" },
    { "icon_empty", 120, 100, "empty-data picture" },
    { "icon_empty_annotation", 2, 2, "invisible pin under a callout" },
    { "icon_enter", 20, 20, "go on" },
    { "icon_female", 14, 14, "female" },
    { "icon_files_music", 40, 40, "sound" },
    { "icon_files_unknow", 40, 40, "other file" },
    { "icon_files_video", 40, 40, "video" },
    { "icon_files_zip", 40, 40, "archive" },
    { "icon_filter", 20, 20, "filter the track" },
    { "icon_filter0", 24, 24, "open the query panel, disabled" },
    { "icon_filter1", 24, 24, "open the query panel" },
    { "icon_first_page_entrance0", 34, 34, "personal reminders" },
    { "icon_first_page_entrance1", 34, 34, "news and notices" },
    { "icon_first_page_entrance2", 34, 34, "instances I started" },
    { "icon_first_page_entrance3", 34, 34, "instances I handled" },
    { "icon_focus0", 24, 24, "follow the report, disabled" },
    { "icon_focus1", 24, 24, "follow the report" },
    { "icon_focus2", 24, 24, "report followed" },
    { "icon_focus_empty", 320, 200, "nothing followed" },
    { "icon_former0", 24, 24, "previous page, disabled" },
    { "icon_former1", 24, 24, "previous page" },
    { "icon_full_scr0", 24, 24, "full screen, disabled" },
    { "icon_full_scr1", 24, 24, "full screen" },
    { "icon_full_scr2", 24, 24, "leave full screen" },
    { "icon_iamge_default", 60, 60, "image loading in the browser" },
    { "icon_image_add", 55, 55, "add an image" },
    { "icon_image_add2", 22, 22, "add images" },
    { "icon_image_default", 60, 60, "image placeholder" },
    { "icon_image_failed", 60, 60, "image that failed to load" },
    { "icon_important_invalid", 20, 20, "important, item closed" },
    { "icon_important_valid", 20, 20, "important" },
    { "icon_jump0", 24, 24, "page list, disabled" },
    { "icon_jump1", 24, 24, "page list" },
    { "icon_location_button", 40, 40, "centre on my location" },
    { "icon_login_bg", 320, 568, "log-on background" },
    { "icon_logo1", 120, 80, "log-on emblem" },
    { "icon_logo2", 240, 36, "log-on wordmark" },
    { "icon_male", 14, 14, "male" },
    { "icon_me_header.jpg", 320, 175, "personal page header" },
    { "icon_me_header_edit.jpg", 320, 175, "personal page header, editing" },
    { "icon_menu_asc", 20, 20, "sort ascending" },
    { "icon_menu_copy", 20, 20, "copy from another form" },
    { "icon_menu_delete", 20, 20, "delete" },
    { "icon_menu_delete_all", 20, 20, "delete all" },
    { "icon_menu_desc", 20, 20, "sort descending" },
    { "icon_menu_download", 20, 20, "download" },
    { "icon_menu_download_all", 20, 20, "download all" },
    { "icon_menu_download_manager", 20, 20, "download manager" },
    { "icon_menu_draft", 20, 20, "drafts" },
    { "icon_menu_focus1", 20, 20, "follow" },
    { "icon_menu_focus2", 20, 20, "unfollow (followed)" },
    { "icon_menu_folder", 20, 20, "temporary folder" },
    { "icon_menu_freeze", 20, 20, "freeze the column" },
    { "icon_menu_grouped", 20, 20, "group by the column" },
    { "icon_menu_input_report_data", 20, 20, "pick rows from a report" },
    { "icon_menu_open", 20, 20, "open with another app" },
    { "icon_menu_pause", 20, 20, "pause all" },
    { "icon_menu_refresh", 20, 20, "reload" },
    { "icon_menu_save", 20, 20, "save for later" },
    { "icon_menu_scan", 20, 20, "batch scan" },
    { "icon_menu_shopping_car", 20, 20, "shopping cart" },
    { "icon_menu_start", 20, 20, "start all" },
    { "icon_menu_submit", 20, 20, "submit" },
    { "icon_message", 30, 30, "text message" },
    { "icon_more", 22, 22, "more menu" },
    { "icon_more33_0", 24, 24, "column menu, disabled" },
    { "icon_more33_1", 24, 24, "column menu" },
    { "icon_next0", 24, 24, "next page, disabled" },
    { "icon_next1", 24, 24, "next page" },
    { "icon_ou", 35, 35, "an organisation unit" },
    { "icon_portrait_report_dataLink", 7, 7, "value opens a linked record" },
    { "icon_portrait_report_split_mark", 40, 10, "handle between pinned and main lists" },
    { "icon_position", 35, 35, "a position" },
    { "icon_register_function_choose", 40, 40, "choose the attendance rule" },
    { "icon_report_action0", 70, 70, "query" },
    { "icon_report_action1", 70, 70, "sort descending" },
    { "icon_report_action2", 70, 70, "sort ascending" },
    { "icon_report_action3", 70, 70, "hide columns" },
    { "icon_report_action4", 70, 70, "highlight columns" },
    { "icon_report_action5", 70, 70, "statistics" },
    { "icon_report_action6", 70, 70, "charts" },
    { "icon_report_action7", 70, 70, "landscape" },
    { "icon_report_action8", 70, 70, "query history" },
    { "icon_report_compare0", 20, 20, "compare the row" },
    { "icon_report_compare1", 20, 20, "stop comparing" },
    { "icon_report_filter", 20, 20, "query" },
    { "icon_report_freeze_animation_add", 40, 40, "a line flies to the pinned list" },
    { "icon_report_freeze_animation_cut", 40, 40, "a line leaves the pinned list" },
    { "icon_report_ghost_button", 50, 50, "floating report action button" },
    { "icon_report_ghost_close", 30, 30, "close the menu or the card" },
    { "icon_report_save", 20, 20, "remember the query" },
    { "icon_report_shopping_car", 20, 20, "add to the shopping cart" },
    { "icon_report_shopping_car1", 20, 20, "in the shopping cart" },
    { "icon_report_temp_folder", 20, 20, "add to the temporary folder" },
    { "icon_report_temp_folder1", 20, 20, "in the temporary folder" },
    { "icon_save0", 24, 24, "remember the query, disabled" },
    { "icon_save1", 24, 24, "remember the query" },
    { "icon_scan", 30, 30, "scan a code" },
    { "icon_scan2", 20, 20, "scan into the field" },
    { "icon_search", 22, 22, "search" },
    { "icon_search_button", 20, 20, "search field button" },
    { "icon_selected0", 22, 22, "not selected" },
    { "icon_selected1", 22, 22, "selected" },
    { "icon_setting", 30, 30, "settings" },
    { "icon_show_map", 20, 20, "pick the address on a map" },
    { "icon_sign_in", 30, 30, "attendance sign-in" },
    { "icon_status_unselect", 20, 20, "priority not chosen" },
    { "icon_subform_action0", 24, 24, "new line" },
    { "icon_subform_action1", 24, 24, "batch delete" },
    { "icon_subform_action2", 24, 24, "summary" },
    { "icon_subform_action3", 24, 24, "more menu" },
    { "icon_subform_action_enable0", 24, 24, "new line, disabled" },
    { "icon_subform_action_enable1", 24, 24, "batch delete, disabled" },
    { "icon_subform_action_enable2", 24, 24, "summary, disabled" },
    { "icon_subform_action_enable3", 24, 24, "more menu, disabled" },
    { "icon_sure", 22, 22, "confirm" },
    { "icon_tabbar(0)", 49, 49, "tab 0: work" },
    { "icon_tabbar(1)", 49, 49, "tab 1: followed items" },
    { "icon_tabbar(2)", 49, 49, "tab 2: function menu" },
    { "icon_tabbar(3)", 49, 49, "tab 3: me" },
    { "icon_tabbar_selected(0)", 49, 49, "tab 0 selected: work" },
    { "icon_tabbar_selected(1)", 49, 49, "tab 1 selected: followed items" },
    { "icon_tabbar_selected(2)", 49, 49, "tab 2 selected: function menu" },
    { "icon_tabbar_selected(3)", 49, 49, "tab 3 selected: me" },
    { "icon_todo_list_empty", 320, 200, "empty to-do list" },
    { "icon_todo_list_status0", 80, 15, "running, the previous node is the start" },
    { "icon_todo_list_status1", 80, 15, "running, after earlier nodes" },
    { "icon_todo_list_status2", 80, 15, "finished or created" },
    { "icon_trashcan1", 22, 22, "enter delete mode" },
    { "icon_trashcan2", 22, 22, "delete mode on" },
    { "icon_upload", 22, 22, "upload" },
    { "icon_urgent_invalid", 20, 20, "urgent, item closed" },
    { "icon_urgent_valid", 20, 20, "urgent" },
    { "icon_user_portrait_default", 100, 100, "default portrait, whoever it is" },
    { "icon_user_portrait_female", 100, 100, "default portrait, female" },
    { "icon_user_portrait_male", 100, 100, "default portrait, male" },
    { "icon_wf_agree", 20, 20, "approve" },
    { "icon_wf_continue", 20, 20, "continue the instance" },
    { "icon_wf_hangup", 20, 20, "suspend the instance" },
    { "icon_wf_memo_error", 60, 60, "approval history bubble, not passed" },
    { "icon_wf_memo_pass", 60, 60, "approval history bubble, passed" },
    { "icon_wf_obj0", 20, 20, "main form tab" },
    { "icon_wf_obj1", 20, 20, "sub form tab" },
    { "icon_wf_obj2", 20, 20, "document tab" },
    { "icon_wf_obj3", 20, 20, "report tab" },
    { "icon_wf_obj4", 20, 20, "approval history tab" },
    { "icon_wf_obj5", 20, 20, "flow chart tab" },
    { "icon_wf_over", 20, 20, "terminate the instance" },
    { "icon_wf_recall", 20, 20, "recall" },
    { "icon_wf_reject", 20, 20, "reject" },
    { "icon_wf_split", 20, 20, "split approval" },
    { "icon_wf_veto", 20, 20, "veto" },
    { "icon_zoom_in0", 24, 24, "zoom in, disabled" },
    { "icon_zoom_in1", 24, 24, "zoom in" },
    { "icon_zoom_out0", 24, 24, "zoom out, disabled" },
    { "icon_zoom_out1", 24, 24, "zoom out" },
    { "launch_page_320x480.jpg", 320, 480, "launch picture" },
    { "launch_page_320x568.jpg", 320, 568, "launch picture" },
    { "launch_page_375x667.jpg", 375, 667, "launch picture" },
    { "launch_page_414x736.jpg", 414, 736, "launch picture" },
    { "line.png", 220, 2, "moving scan line" },
    { "MB_Checkmark", 37, 37, "HUD check mark" },
    { "pick_bg.png", 260, 260, "barcode scan frame" },
};

// Gives the root that the tests join "resources" and the source folders to. Without a setting it
// is ".", so the tests then have to be started with the source root as working directory.
std::filesystem::path sourceDirectory()
{
    // An unset variable gives a null pointer and a variable set to nothing gives an empty string.
    // Both are tested before the path is built, and both fall back to the working directory.
    const char* fromEnvironment = getenv("QX_SOURCE_DIR");
    return std::filesystem::path(fromEnvironment && *fromEnvironment ? fromEnvironment : ".");
}

// Tells a drawn picture from a blank one by sampling, and stops at the first pixel that shows. An
// image without pixels never enters the loops and counts as blank.
bool hasVisiblePixel(const Image& image)
{
    // Steps of two in both directions read about a quarter of the pixels. At scale 2 that is one
    // sample per point: a 220 by 2 point picture has 440 by 4 pixels, of which rows 0 and 2 are
    // read.
    for (int y = 0; y < image.pixelHeight(); y += 2) {
        for (int x = 0; x < image.pixelWidth(); x += 2) {
            // The threshold lies a little above zero so that a nearly transparent trace does not
            // pass for a drawing. Only alpha counts, so a black or white shape is as visible as a
            // coloured one.
            if (image.pixelColor(x, y).alpha > 0.05)
                return true;
        }
    }
    // Reached only when no sampled pixel exceeded the threshold, which is also the answer for a
    // width or height of zero.
    return false;
}

// Redirects the process-wide main bundle to the source resources for the length of one test and
// puts it back afterwards. The bundle and the picture cache are shared state, so tests using this
// fixture must not run at the same time in one process.
class ImageResourcesTest : public ::testing::Test {
protected:
    // Runs before each test body, so the lookups made there through the catalogue start with the
    // source resources and an empty cache.
    void SetUp() override
    {
        // The old path has to be read before the next line replaces it, since TearDown has nothing
        // else to restore it from.
        m_savedPath = Bundle::mainBundle().resourcePath();
        Bundle::mainBundle().setResourcePath((sourceDirectory() / "resources").string());
        // Cleared after the path has changed, so that a picture cached under the former path
        // cannot answer for one missing from the source tree.
        ImageCatalog::clearCache();
    }

    // GoogleTest runs this even when an ASSERT or a skip has left the test body early, so the
    // bundle's path is restored on those ways out as well.
    void TearDown() override
    {
        Bundle::mainBundle().setResourcePath(m_savedPath);
        // Drops the pictures loaded from the source tree, so that tests outside this fixture do
        // not get them after the path has gone back.
        ImageCatalog::clearCache();
    }

    // The bundle's resource path as it was before the test, held from SetUp to TearDown.
    std::string m_savedPath;
};

} // namespace

// Looks up each row of the table through the catalogue, as a screen would, and compares size,
// pixel width and visible content. Names go in exactly as listed, with their extension where they
// have one, so the test also covers how the catalogue resolves such names.
TEST_F(ImageResourcesTest, EveryNamedPictureIsDrawnAtItsLayoutSize)
{
    for (const NamedImage& entry : s_images) {
        // Adds the picture's name to any failure message in this pass of the loop, since the
        // checks below would otherwise print bare numbers.
        SCOPED_TRACE(entry.name);
        // Scale 2 asks for two pixels to a point, while size() is still expected to answer in
        // points.
        Image image = ImageCatalog::named(entry.name, 2);
        // A missing picture ends the whole test here, because the checks below need an image to
        // read. The wrong sizes and blank pictures checked afterwards use EXPECT, so those are
        // reported together in one run.
        ASSERT_FALSE(image.isNull()) << "missing picture: " << entry.shows;
        EXPECT_DOUBLE_EQ(image.size().width, entry.width);
        EXPECT_DOUBLE_EQ(image.size().height, entry.height);
        // Rounding up means a part of a pixel still gets a whole one. For the voice icons 12.5 * 2
        // is exactly 25, and for a 30-point icon the result is 60.
        EXPECT_EQ(image.pixelWidth(), static_cast<int>(std::ceil(entry.width * 2)));
        // The pin under a map callout is meant to be invisible; everything else must show something.
        if (std::string_view(entry.name) != "icon_empty_annotation") {
            // A drawing can load at the right size and still paint nothing, which the size checks
            // above would not notice.
            EXPECT_TRUE(hasVisiblePixel(image)) << "blank picture: " << entry.shows;
        }
    }
}

// Goes through the folder instead of the table, so it also reaches drawings that no row names.
// Each file is loaded directly, without the catalogue and its cache.
TEST_F(ImageResourcesTest, EveryDrawingInTheFolderIsSmallAndRenders)
{
    std::filesystem::path folder = sourceDirectory() / "resources" / "images";
    // Counts only the .svg files, for the comparison with the table after the loop.
    int drawings = 0;
    // The iterator does not descend into subfolders, so only drawings lying directly in the images
    // folder are counted and rendered. A missing folder makes it throw, which GoogleTest reports
    // as a failure.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() != ".svg")
            continue;
        SCOPED_TRACE(file.path().filename().string());
        ++drawings;
        // Drawings are kept as hand-made vector art, not embedded bitmaps.
        EXPECT_LT(file.file_size(), 16u * 1024);
        // Filled by the loader and printed when no image comes back, so the message gives the
        // loader's own reason. EXPECT lets the loop go on to the remaining files.
        std::string error;
        Image image = Image::fromFile(file.path(), 2, &error);
        EXPECT_FALSE(image.isNull()) << error;
    }
    // Keeps the loop from passing on an empty or nearly empty folder, where it would have checked
    // little or nothing. More drawings than rows are allowed; fewer mean that some listed name has
    // no drawing of its own.
    EXPECT_GE(drawings, static_cast<int>(std::size(s_images)));
}

// The build draws the first screens' pictures beforehand; each file there must be the drawing of
// the picture's present bytes, pixel for pixel, and the log-on screen's must be among them.
TEST_F(ImageResourcesTest, EveryDrawingMadeBeforehandIsThePicturesDrawing)
{
    // This path comes from the bundle's generated resources, not from the source tree, whereas the
    // drawings it is compared with are read from the source tree below.
    std::filesystem::path folder = std::filesystem::path(Bundle::mainBundle().generatedResourcePath()) / ImageCatalog::predrawnFolderName;
    // The stems of the files that passed the checks in the loop, compared with the required
    // pictures at the end.
    std::set<std::string> made;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        // Must be a named string that outlives the match below, because the match results keep
        // iterators into it instead of copies.
        std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        // "<stem>-<hash>-<byte count>@2x.pixels"
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(name, parts, std::regex("(.+)-[0-9a-f]{16}-[0-9]+@2x[.]pixels")));
        std::filesystem::path svg = sourceDirectory() / "resources" / "images" / (parts[1].str() + ".svg");
        // Binary mode keeps the bytes as they are on disk. A translated line ending would change
        // both the hash and the byte count in the expected name.
        std::ifstream in(svg, std::ios::binary);
        // The extra parentheses around the first iterator matter: without them the line would
        // declare a function and not a vector.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The name is made again from the stem, the present bytes and the scale, and compared as a
        // whole, so the test needs no knowledge of how the hash is computed. After a drawing is
        // edited, the file made from its former bytes fails here until the build makes it anew.
        ASSERT_EQ(Image::predrawnName(parts[1].str(), bytes, 2), name) << "a drawing of bytes the picture no longer has";
        std::ifstream runsIn(file.path(), std::ios::binary);
        std::vector<std::uint8_t> runs((std::istreambuf_iterator<char>(runsIn)), std::istreambuf_iterator<char>());
        std::string error;
        // The same picture is obtained in two ways, once from the stored runs and once by decoding
        // the drawing now, both at scale 2, so that the two can be compared.
        Image read = Image::fromPixelRuns(runs, 2, &error);
        Image drawn = Image::decode(bytes, 2);
        ASSERT_FALSE(read.isNull()) << error;
        ASSERT_FALSE(drawn.isNull());
        // Both images are turned back into pixel runs and those are compared. The plain comparison
        // inside EXPECT_TRUE keeps a failure from printing the two byte sequences.
        EXPECT_TRUE(read.pixelRunsData() == drawn.pixelRunsData()) << "pixels differ from the drawing";
        made.insert(parts[1].str());
    }
    // Names are given without an extension, as the set holds stems. This check also fails when the
    // folder is empty, a case in which the loop above would have compared nothing.
    for (const char* picture : { "icon_login_bg", "icon_logo1", "icon_logo2", "icon_down_in_field", "launch_page_320x568", "Guide_page_320x568_1" })
        EXPECT_TRUE(made.contains(picture)) << picture;
}

// The code names its pictures in string literals: plain names must be found by the catalogue, and
// names formatted with a number or the screen size must match members of the families above.
TEST_F(ImageResourcesTest, EveryPictureTheCodeAsksForExists)
{
    // Finds a quoted literal whose text begins with one of the known prefixes and runs to the
    // closing quote without a space, a quote or a backslash; group 1 is the text without its
    // quotes. The raw string needs its own delimiter because the pattern itself contains a
    // parenthesis followed by a quote.
    const std::regex literal(R"re("((?:icon_|MB_|Guide_page_|launch_page_|%ldx%ld|pick_bg\.|line\.png)[^"\s\\]*)")re");
    // Covers plain integer formats such as %d, %ld, %lld and %zu. A format with a width or a flag,
    // such as %02d, is not recognised, and its percent sign would stay in the pattern as an
    // ordinary character.
    const std::regex formatSpecifier(R"(%(?:l|z|ll)?[diu])");
    // Compared with the top-level folder names only; a folder of the same name deeper in the tree
    // is still searched. The tests have to be left out because the table above would otherwise
    // count as names the code asks for.
    const std::set<std::string> notSourceFolders { "build", "tests", "fuzz", "fuzz-corpus", "bench", "devserver", "resources", "docs", "scripts", "cmake", "tools" };

    // A set, so a name used in many places is looked up once, and failures come in sorted order.
    std::set<std::string> asked;
    std::filesystem::path root = sourceDirectory();
    for (const auto& top : std::filesystem::directory_iterator(root)) {
        std::string folderName = top.path().filename().string();
        // Files lying directly in the root are passed over too, as are folders starting with a
        // dot, which hold tool data and not sources.
        if (!top.is_directory() || folderName.starts_with(".") || notSourceFolders.contains(folderName))
            continue;
        for (const auto& file : std::filesystem::recursive_directory_iterator(top.path())) {
            auto extension = file.path().extension();
            if (!file.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream stream(file.path());
            std::stringstream text;
            text << stream.rdbuf();
            // The text is kept in a variable because the regex iterator below walks over it in
            // place and would be left with dangling iterators if it were a temporary.
            std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it) {
                // Group 1, without the quotes. A literal that does not end in an underscore is
                // treated as a whole name, even when the code goes on to append something to it.
                std::string name = (*it)[1];
                // A bare prefix is the start of a name put together elsewhere.
                if (!name.ends_with("_"))
                    asked.insert(name);
            }
        }
    }

    for (const std::string& name : asked) {
        SCOPED_TRACE(name);
        // A name without a percent sign is complete and can be looked up as it stands. The others
        // cannot be, since their numbers are known only at run time, and go on to the comparison
        // with the table.
        if (name.find('%') == std::string::npos) {
            EXPECT_FALSE(ImageCatalog::named(name).isNull()) << "the code asks for a picture that is not there";
            continue;
        }
        // Turns the format into a regular expression in two steps whose order matters. Escaping
        // comes first, because escaping afterwards would spoil the brackets and the plus sign of
        // the inserted "[0-9]+". The percent sign and letters are not escaped, so the specifiers
        // survive the first step. "icon_tabbar(%ld)" becomes "icon_tabbar\(%ld\)" and then
        // "icon_tabbar\([0-9]+\)", which matches the four rows from (0) to (3).
        std::string pattern;
        for (char c : name)
            pattern += std::string(std::strchr(R"(.()[]{}+*?^$|\)", c) ? "\\" : "") + c;
        pattern = std::regex_replace(pattern, formatSpecifier, "[0-9]+");
        const std::regex family(pattern);
        int members = 0;
        // The match covers the whole name, so "%ldx%ld_%ld" finds the 24 one-time guides but not
        // the welcome pages, whose names have a prefix in front of the numbers.
        for (const NamedImage& entry : s_images) {
            if (std::regex_match(entry.name, family))
                ++members;
        }
        // One listed member is enough. This does not prove that each number the code can insert
        // has a picture; that depends on the table being complete.
        EXPECT_GT(members, 0) << "no picture of this family is listed";
    }
}

// The menu-icon map names pictures by their bare name for list rows and inside "Navigation(...)"
// for main-menu tiles; both forms must be there for every entry.
TEST_F(ImageResourcesTest, EveryPictureOfTheMenuIconMapExistsInBothForms)
{
    std::filesystem::path mapFile = sourceDirectory() / "resources" / "MenuImageMap.json";
    // The map is optional: without it the test is reported as skipped, not as passed or failed.
    if (!std::filesystem::exists(mapFile))
        GTEST_SKIP() << "no menu-icon map in the resources";
    std::ifstream stream(mapFile);
    std::stringstream text;
    text << stream.rdbuf();
    std::string error;
    Value map = Value::fromJSON(text.str(), &error);
    // Stops before the keys are read if the text did not give a dictionary, and prints the
    // parser's message.
    ASSERT_TRUE(map.isDictionary()) << error;
    for (const std::string& key : map.keys()) {
        // The value is the bare picture name, and the key is used only to find it and to label
        // failures. A value "a" requires both "a" and "Navigation(a)".
        std::string name = map[key].stringValue();
        SCOPED_TRACE(key + " -> " + name);
        EXPECT_FALSE(ImageCatalog::named(name).isNull());
        EXPECT_FALSE(ImageCatalog::named("Navigation(" + name + ")").isNull());
    }
}

// The first page's guide pictures lie over the first page of the same screen size and must leave
// clear what they name: the four entrances (page 1), the tab bar's first item (page 2) and the first
// to-do row (page 3), everything else dimmed and no text of theirs over the entrance titles. The
// places follow the first page's layout: the bars 64 high, the head picture half the width high,
// the entrance bar 70 high with four buttons 60 wide at even gaps, a 20-point band, to-do rows of
// 83 and the tab bar of 49 at the bottom.
TEST_F(ImageResourcesTest, FirstPageGuidesLeaveClearWhatTheyName)
{
    struct Size {
        int width;
        int height;
    };
    // These are the four screen sizes for which the table lists guide pictures. Each pass computes
    // its own places from the width, since the head picture and the gaps grow with it.
    for (Size size : { Size { 320, 480 }, Size { 320, 568 }, Size { 375, 667 }, Size { 414, 736 } }) {
        double w = size.width;
        double h = w * 0.5;
        // The bars at the top, then the head picture. At a width of 320 the picture is 160 high,
        // so the entrance bar begins at 224.
        double barTop = 64 + h;
        // The 90 is the entrance bar of 70 plus the band of 20, so at a width of 320 the list
        // begins at 314.
        double listTop = barTop + 90;
        // Four buttons of 60 take 240, and the rest is shared by five gaps, counting both outer
        // edges: (320 - 240) / 5 is 16, and at a width of 375 it is 27.
        double gap = (w - 240) / 5;
        // Builds names such as "320x480_1" and loads at scale 1, so that one pixel is one point
        // and the layout's numbers can be used directly as pixel coordinates.
        auto page = [&](int number) { return ImageCatalog::named(std::to_string(size.width) + "x" + std::to_string(size.height) + "_" + std::to_string(number), 1); };
        // Coordinates are cut to whole pixels, so 455.5 reads row 455. The places lie well inside
        // the areas they test, and the lost fraction does not matter.
        auto alphaAt = [](const Image& image, double x, double y) { return image.pixelColor(static_cast<int>(x), static_cast<int>(y)).alpha; };
        // Asks for a cover that is both mostly opaque and nearly black. Alpha alone would also
        // accept light lettering of the guide, which is just what must not lie over the entrance
        // titles.
        auto isDimmedPlain = [](const Image& image, double x, double y) {
            Color color = image.pixelColor(static_cast<int>(x), static_cast<int>(y));
            return color.alpha > 0.5 && color.red < 0.05 && color.green < 0.05 && color.blue < 0.05;
        };
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Image entrances = page(1);
        Image tabBar = page(2);
        Image todo = page(3);
        // All three pictures are needed for the probes below, so a single missing one ends the
        // test.
        ASSERT_FALSE(entrances.isNull() || tabBar.isNull() || todo.isNull());
        for (int i = 0; i < 4; ++i) {
            // The centre of button i: one gap and half a button, then a full step of gap and
            // button for each one before it. At a width of 320 the centres are 46, 122, 198 and
            // 274.
            double iconX = gap + 30 + (gap + 60) * i;
            double titleY = barTop + 57;
            EXPECT_LT(alphaAt(entrances, iconX, barTop + 25), 0.05) << "entrance " << i;
            // Read 14 points left of the centre, where the title's lettering runs, to see that the
            // clear area takes in the title as well as the icon above it.
            EXPECT_LT(alphaAt(entrances, iconX - 14, titleY), 0.05) << "entrance title " << i;
            // The same two places are probed on the other two pages, where the entrances are not
            // the subject and must be covered by plain dimming.
            for (const Image* other : { &tabBar, &todo }) {
                EXPECT_TRUE(isDimmedPlain(*other, iconX, barTop + 25)) << "entrance " << i;
                EXPECT_TRUE(isDimmedPlain(*other, iconX - 14, titleY)) << "entrance title " << i;
            }
        }
        // A place in the upper part of the head picture, at y 104 for a width of 320. It shows
        // that page 1 does dim its surroundings, since a fully transparent picture would pass the
        // clear checks above.
        EXPECT_GT(alphaAt(entrances, w / 2, 64 + h / 4), 0.5) << "head picture";
        // Half of the tab bar's 49 points above the bottom edge, and an eighth of the width, which
        // is the centre of the first of four equal tabs.
        EXPECT_GT(alphaAt(entrances, w / 8, size.height - 24.5), 0.5) << "tab bar";
        EXPECT_LT(alphaAt(tabBar, w / 8, size.height - 24.5), 0.05) << "first tab";
        // Five eighths of the width is the centre of the third tab, 200 at a width of 320, so the
        // opening for the first tab must not reach that far.
        EXPECT_GT(alphaAt(tabBar, w * 5 / 8, size.height - 24.5), 0.5) << "other tabs";
        // About the middle of the 83-point row. This probe near the left edge and the next near
        // the right edge together show that the opening spans the row and not just one end.
        EXPECT_LT(alphaAt(todo, 40, listTop + 41), 0.05) << "first row";
        EXPECT_LT(alphaAt(todo, w - 30, listTop + 41), 0.05) << "first row";
        // Only 30 points into the second row, not at its middle, because of the shortest screen:
        // at 320 by 480 this is y 427, just above the tab bar that starts at 431, while the middle
        // of the row would already lie inside the bar.
        EXPECT_GT(alphaAt(todo, 40, listTop + 83 + 30), 0.5) << "second row";
    }
}
