// The enhance and photo-book resource libraries read back as the modules
// use them: every string, the dialogs' controls and styles, the menus'
// items, the font tables and constants.
#include "ResourceCheck.h"
#include "resource_p.h"
#include "win32/resource_blocks.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using shell_test::LoadBeside;

// One expected row of a string table: the id to load and the exact text it must give. Rows are
// checked one by one, so they need no sorted order and may repeat a text under different ids, as
// "Save As" does under 287 and 312.
struct Text {
    int id;
    const char* text;
};

// Ids the table skips, such as 52 or 262, are not asked for. The row for 358 stands last without
// effect, since each row is looked up by its own id. Its runs of leading spaces and its line
// breaks belong to the expected text, so reflowing the literal makes the test fail.
const Text kEnhanceStrings[] = {
    {51, "Lumenharbor"},
    {53, "Not enough memories!"},
    {54, "Hide Mini Browser"},
    {55, "Show Mini Browser"},
    {56, "Enhance"},
    {250, "Invalid file name."},
    {251, "Option"},
    {252, "Color Tone"},
    {253, "%d Image File(s) Loaded - Active Image: %s"},
    {254, "Size: "},
    {255, "Apply"},
    {256, "Brightness/Contrast Options"},
    {257, "Brightness: "},
    {258, "Contrast: "},
    {259, "Color Adjust Options"},
    {260, "Hue: "},
    {261, "Saturation: "},
    {264, "Resize Options"},
    {265, "Width:"},
    {266, "Height:"},
    {267, "Pixels"},
    {268, "Keep Proportions"},
    {269, "Crop"},
    {271, "Enhance Options"},
    {273, "Sharpen"},
    {274, "Auto Detect"},
    {275, "Manual"},
    {276, "The redeye area could not be detected, switch to Manual Mode?"},
    {277, "Please click and select an orientation"},
    {278, "Cancel"},
    {279, "Zoom Out"},
    {280, "Copy"},
    {281, "Paste"},
    {282, "Undo"},
    {283, "Redo"},
    {284, "Rotate 90 Degrees"},
    {285, "Mirror"},
    {286, "Object Order"},
    {287, "Save As"},
    {288, "Delete"},
    {289, "Close"},
    {290, "Will you delete the last layer and close the image?"},
    {291, "The file: %s has been modified. Save it?"},
    {292, "Layering and other information will be lost if you do not save your image as \na VLF file. Choosing 'Yes' will merge all layers. Would you like to continue?"},
    {293, "The file: %s can't be opened, this format is invalid or not supported."},
    {294, "Select"},
    {295, "Soft Edge"},
    {296, "Select All"},
    {297, "Deselect"},
    {298, "Freehand Crop"},
    {299, "Constrain"},
    {300, "Apply to all layers"},
    {301, "3x5"},
    {302, "3x5 Portrait"},
    {303, "4x6"},
    {304, "4x6 Portrait"},
    {305, "5x7"},
    {306, "5x7 Portrait"},
    {307, "8x10"},
    {308, "8x10 Portrait"},
    {309, "Undo-Redo information will be lost if switch to another module, would you like to continue?"},
    {310, "Open"},
    {311, "Save"},
    {312, "Save As"},
    {313, "&Edit"},
    {314, "Cut"},
    {315, "Copy"},
    {316, "Paste"},
    {317, "Delete"},
    {318, "Undo"},
    {319, "Redo"},
    {320, "Rotate Left"},
    {321, "Rotate Right"},
    {323, "Mirror"},
    {324, "Bring Forward"},
    {325, "Send Back"},
    {326, "Close"},
    {327, "&View"},
    {329, "Single Photo"},
    {330, "Large Thumbnails"},
    {331, "Small Thumbnails"},
    {332, "Details"},
    {333, "Full Screen"},
    {334, "Auto Enhance"},
    {335, "Lighten Photo"},
    {336, "Darken Photo"},
    {337, "OK"},
    {338, "The operation could not apply to the object."},
    {339, "Rectangle"},
    {340, "Circle"},
    {341, "Polygon"},
    {342, "Magic"},
    {343, "Magnetic Lasso"},
    {344, "Inverse"},
    {345, "Auto Hide"},
    {346, "The file: %s has been changed, would you like to save?"},
    {347, "Smart Adjust"},
    {348, "Cropping Options"},
    {349, "Red Eye Removal Options"},
    {350, "Selection Tools"},
    {351, "Blur/Sharpen Options"},
    {352, "Pixels"},
    {353, "%"},
    {354, "Inch"},
    {355, "cm"},
    {356, "Please drag & drop or double click an image for editing"},
    {357, "Auto Enhance Options"},
    {363, "Fit In"},
    {364, "Zoom In"},
    {365, "Hue/Saturation"},
    {366, "Can't delete background layer!"},
    {367, "Scratch Removal"},
    {368, "Original"},
    {369, "Preview"},
    {370, "Threshold"},
    {371, "Radius"},
    {372, "Failed to save file."},
    {358, "               This photo contains special printing information (P.I.M).\n               If you would like the photo to retain this information,\n               you must limit your photo editing to Crop, Rotate and\nRemove Red-eye. All other editing commands will cause the\nP.I.M. information to be lost.\n\nIf you apply a command that removes a photo's P.I.M. infor-\nmation but want to get it back, simply click \"Undo\". To create\na duplicate of your original file for worry-free photo editing, use\nthe \"Save As\" command."},
};

// Texts are compared raw, as data. Placeholders such as "%.1f KB" stay unformatted, the file
// filters keep their line breaks between parts, and leading spaces count: " is newly created.
// Save it?" begins with a space and has two before "Save".
const Text kBookStrings[] = {
    {51, "Lumenharbor"},
    {54, "Not enough memories!"},
    {56, "%.1f KB"},
    {58, "Buttons Configure"},
    {59, "Start Option"},
    {60, "Navigation Window"},
    {61, "Background"},
    {62, " %d x %d "},
    {64, "Name"},
    {67, "Home Tel"},
    {88, "My Albums"},
    {90, "My Collections"},
    {91, "My Pictures"},
    {93, "Removable Drives"},
    {1504, "Show"},
    {1505, "Hide"},
    {1506, "Close"},
    {1509, "%s Mini Browser"},
    {1515, "Zoom"},
    {1516, "Landscape"},
    {1517, "Portrait"},
    {1519, "Customize Folivra ----------"},
    {1520, "Month"},
    {1521, "Year"},
    {1522, "Customize"},
    {1523, "Folivra"},
    {1524, "Choose a project..."},
    {1525, "*.prj\n*.prj\n"},
    {1526, "*.BMP\n*.BMP\n*.TIF\n*.TIF\n*.PCX\n*.PCX\n*.TGA\n*.TGA\n*.JPG\n*.JPG\n*.FPX\n*.FPX\n*.VLF\n*.VLF\n"},
    {1527, "Project Files (*.prj)\n*.prj\n"},
    {1528, "January,February,March,April,May,June,July,August,September,October,November,December"},
    {1529, "2002,2003,2004,2005,2006,2007,2008,2009,2010"},
    {1530, "Starting with..."},
    {1531, "Themes"},
    {1532, "New"},
    {1533, "Open"},
    {1534, "Undo"},
    {1535, "Redo"},
    {1536, "Text"},
    {1537, "Save As"},
    {1538, "Full Screen"},
    {1539, "Delete"},
    {1540, "&Quality:"},
    {1541, "The project: "},
    {1542, " is newly created.  Save it?"},
    {1543, "Untitled"},
    {1544, "Can not locate the file!"},
    {1545, "Template"},
    {1546, "Background Designs"},
    {1547, "Only text layer or clip layer can be removed!"},
    {1548, " has been modified. Save it?"},
    {1549, "Blank background"},
    {1550, "Photo-Edges"},
    {1551, "Clip Art"},
    {1552, "The file: "},
    {1553, " is existed. Replace it?"},
    {1557, "Add Clip Art"},
    {1558, "Left"},
    {1559, "Center"},
    {1560, "Right"},
    {1561, "Show Captions"},
    {1562, "Page Numbers"},
    {1563, "Layout"},
    {1564, "Background"},
    {1565, "Edges"},
    {1566, "Can not add new page since it has reached the maximum capacity."},
    {1567, "Background Themes"},
    {1568, "Frames"},
    {1569, "Page:"},
    {1570, "Cover"},
    {1571, "The selected layer is not photo layer!"},
    {1572, "New Page"},
    {1573, "Delete Page"},
    {1574, "Select"},
    {1575, "Double-click here"},
    {1576, "Object Order"},
    {1577, "Add"},
    {1578, "Cancel"},
    {1579, "Apply"},
    {1580, "Drag your\nPhoto here"},
    {1581, "Page Options"},
    {1582, "Background"},
    {1583, "Layout"},
    {1584, "Photo Options"},
    {1585, "Create New Folivra"},
    {1586, "Select a style"},
    {1587, "Select an orientation"},
    {1588, "Creative Themes"},
    {1589, "Custom"},
    {1590, "Select a theme"},
    {1591, "Back"},
    {1592, "Done"},
    {1593, "Select a background"},
    {1594, "Select a layout"},
    {1595, "Photos Per Page:"},
    {1596, "No Frame"},
    {1597, "No Edge"},
    {1598, "Next"},
    {1599, "OK"},
    {1600, "Shadow"},
    {1601, "Blur"},
    {1602, "Intensity"},
    {1603, "Download\nMore Themes"},
    {1604, "Your photos will be applied to the new theme you\nchoose. Text and clip art will not be applied."},
    {1605, "View Designs"},
    {1606, "Please wait..."},
    {1607, "Can not locate the file %s!"},
    {1608, "The file: %s can't be opened, this format is invalid or not supported!"},
    {1609, "Text"},
    {1610, "Exit"},
    {1611, "Apply to All Pages"},
    {1612, "The text layer is too large, try removing some characters or using a smaller font."},
    {1613, "Zoom Out"},
    {1614, "Zoom In"},
    {1615, "Fit In"},
    {1616, "Opacity"},
    {1617, "Invalid file name."},
    {1618, "Previous Image"},
    {1619, "Next Image"},
    {1620, "Maximum layers reached!"},
    {1621, "Failed to save file."},
    {1622, "The project file %s is damaged and cannot be opened."},
};

// Reads one string through the same call a module would use. LoadStringA answers the number of
// characters copied, without the terminator, and 0 when the id is not found, so a missing string
// comes back empty and differs from each expected row, none of which is empty.
std::string stringOf(HINSTANCE library, int id) {
    // LoadStringA cuts a text that does not fit, terminator included, so the buffer must stay well
    // above the longest row, the several hundred characters of string 358 in the enhance table.
    std::vector<char> text(4096, '\0');
    int length = LoadStringA(library, static_cast<UINT>(id), text.data(), static_cast<int>(text.size()));
    // The string is built from the returned length instead of up to the first zero byte, so a zero
    // byte inside a loaded string would show as a mismatch. The test for a positive length keeps a
    // failing answer from turning into a huge size.
    return std::string(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Loads one library, compares each row and releases the library. The check runs from the table to
// the library only: a string that has no row here goes unnoticed, so a string added to a library
// needs a row of its own.
void expectStrings(const char* file, const Text* rows, std::size_t count) {
    HINSTANCE library = LoadBeside(file);
    // A fatal assertion ends only the function it stands in. When the first library does not load,
    // the calling test still goes on to the second one.
    ASSERT_NE(library, nullptr) << file;
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(stringOf(library, rows[i].id), rows[i].text) << file << " " << rows[i].id;
    FreeLibrary(library);
}

// One expected entry of a pop-up menu, by position. A separator is written as an empty text with
// id 0, which is what GetMenuItemID answers for one.
struct MenuItem {
    const char* text;
    UINT id;  // 0 for a separator
};

// Checks a menu resource made of a single pop-up: the item count first, then the id and text at
// each position, so both the order and the number of items are fixed. The ampersands that mark
// access keys are part of the text, as in "Rotate &Left".
void expectMenu(HINSTANCE library, int id, const std::vector<MenuItem>& items) {
    SCOPED_TRACE(id);
    HMENU menu = LoadMenuA(library, MAKEINTRESOURCEA(id));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1) << "one pop-up";
    HMENU drop = GetSubMenu(menu, 0);
    // The count must match before the loop starts, because the loop's positions come from the
    // expected list and would otherwise run past a shorter menu.
    ASSERT_EQ(GetMenuItemCount(drop), static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Cleared afresh for each item, so that an entry which yields no text, such as a
        // separator, compares as empty and not as the text of the item before it.
        char text[256] = "";
        GetMenuStringA(drop, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(GetMenuItemID(drop, static_cast<int>(i)), items[i].id) << i;
        EXPECT_STREQ(text, items[i].text) << i;
    }
    // Destroying the menu destroys its pop-up too, so the handle in drop needs no release of its
    // own and must not be used after this.
    DestroyMenu(menu);
}

// One expected control of a created dialog, looked up by its id and not by its position. Controls
// that share the id -1, such as the labels, cannot be told apart this way; the template test below
// covers them by order.
struct Control {
    int id;
    const char* className;
    DWORD style;  // the bits that must be set
    const char* text;
};

// Creates the dialog as a real window and asks the window for its caption and controls. Only the
// listed controls are checked: dialog 57 has five controls in its template but three rows here.
void expectDialog(HINSTANCE library, int id, const char* caption, const std::vector<Control>& controls) {
    SCOPED_TRACE(id);
    // The modeless call returns as soon as the dialog exists, so no message loop is needed to read
    // it, and the test itself has to destroy the window.
    HWND dialog = CreateDialogParamA(library, MAKEINTRESOURCEA(id), nullptr, &shell_test::QuietDialog, 0);
    ASSERT_NE(dialog, nullptr);
    char text[1024] = "";
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, caption);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_CAPTION);
    for (const Control& c : controls) {
        HWND control = GetDlgItem(dialog, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        GetClassNameA(control, text, sizeof text);
        // Window class names are case-insensitive in Win32, so "Button" in a row must match
        // whatever case the control's class reports.
        EXPECT_EQ(lstrcmpiA(text, c.className), 0) << c.id << " " << text;
        // Passes when the wanted bits are all set, whatever other bits the control carries.
        // BS_AUTOCHECKBOX is 3, so both low bits must be present, while a style of 0, as for
        // "Cancel", asks for nothing.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & c.style, c.style) << c.id;
        GetWindowTextA(control, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.id;
    }
    // Destroys the child controls along with the dialog, so the handles from GetDlgItem end here.
    DestroyWindow(dialog);
}

}  // namespace

TEST(ResourceTables, EveryStringOfBothLibraries) {
    expectStrings("EnhanceRes.dll", kEnhanceStrings, std::size(kEnhanceStrings));
    expectStrings("BookRes.dll", kBookStrings, std::size(kBookStrings));
}

// Loads the library once for its menus, dialogs, cursors, icon and bitmap, and frees it only after
// the last of them has been read.
TEST(ResourceTables, EnhanceMenusAndDialogs) {
    HINSTANCE library = LoadBeside("EnhanceRes.dll");
    ASSERT_NE(library, nullptr);
    expectMenu(library, 501, {{"Rotate &Left", 601}, {"Rotate &Right", 602}});
    expectMenu(library, 502, {{"Bring &Forward", 603}, {"Send &Back", 604}});
    expectMenu(library, 503, {{"Cut", 605}, {"Copy", 606}, {"Paste", 607}, {"Rotate Left", 608},
                              {"Rotate Right", 609}, {"", 0}, {"Send Back", 610}, {"Bring Forward", 611}});
    expectDialog(library, 57, "Lumenharbor",
                 {{1, "Button", BS_DEFPUSHBUTTON, "OK"},
                  {2, "Button", 0, "Cancel"},
                  {59, "Button", BS_AUTOCHECKBOX, "Don't show again"}});
    expectDialog(library, 60, "Lumenharbor",
                 {{1, "Button", BS_DEFPUSHBUTTON, "OK"}, {62, "Button", BS_AUTOCHECKBOX, "Don't show again"}});
    // Both ends are included, so eight cursors, 901 to 908, must load. The checks are not fatal,
    // so each missing cursor is reported with its id.
    for (int cursor = 901; cursor <= 908; ++cursor)
        EXPECT_NE(LoadCursorA(library, MAKEINTRESOURCEA(cursor)), nullptr) << cursor;
    EXPECT_NE(LoadIconA(library, MAKEINTRESOURCEA(58)), nullptr);
    // LoadBitmapA hands over a bitmap that the caller must delete. The record is zeroed before
    // GetObjectA fills it, so a failed query shows up as a size of 0 instead of 45.
    HBITMAP picture = LoadBitmapA(library, MAKEINTRESOURCEA(61));
    ASSERT_NE(picture, nullptr);
    BITMAP info = {};
    GetObjectA(picture, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 45);
    EXPECT_EQ(info.bmHeight, 45);
    DeleteObject(picture);
    FreeLibrary(library);
}

TEST(ResourceTables, BookMenusAndDialogs) {
    HINSTANCE library = LoadBeside("BookRes.dll");
    ASSERT_NE(library, nullptr);
    expectMenu(library, 5905, {{"Save", 40002}, {"Save as project", 40003}, {"Save as image", 40004},
                               {"Save as multiple images", 40005}});
    expectMenu(library, 5910, {{"Bring Forward", 40006}, {"Send Back", 40007}});
    // The helper checks the items inside the pop-up but not the pop-up's own name, and it has
    // already destroyed its menu. The menu is therefore loaded again, and position 0 of the bar is
    // read for the name.
    HMENU menu = LoadMenuA(library, MAKEINTRESOURCEA(5905));
    char name[64] = "";
    GetMenuStringA(menu, 0, name, sizeof name, MF_BYPOSITION);
    EXPECT_STREQ(name, "Pop");
    DestroyMenu(menu);
    FreeLibrary(library);
}

// The templates as compiled: dialog units, fonts, styles and every control.
TEST(ResourceTables, DialogTemplatesInDialogUnits) {
    // The style bits shared by the two enhance dialogs and by their controls. The book templates
    // spell out their own, since one is a visible child, one a plain child and one a bare pop-up.
    constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    // One expected control of a template, matched by its position in the list. That is how the
    // several controls with id -1 can each be checked.
    struct Item {
        int id;
        const char* className;
        DWORD style;
        int x, y, cx, cy;
        const char* text;  // null: not compared
    };
    // Sizes are in dialog units, a quarter of the font's average character width across and an
    // eighth of its height down, so the font belongs to the check. With base units of 6 by 13, 200
    // by 72 units become 300 by 117 pixels.
    struct Template {
        const char* file;
        int id;
        DWORD style;  // bits that must be set
        int cx, cy;
        const char* font;
        int points;
        std::vector<Item> items;
    } templates[] = {
        {"EnhanceRes.dll", 57, kPopup, 200, 72, "MS Sans Serif", 8,
         {{1, "BUTTON", kChild | BS_DEFPUSHBUTTON, 96, 43, 46, 14, "OK"},
          {2, "BUTTON", kChild, 146, 43, 46, 14, "Cancel"},
          {59, "BUTTON", kChild | BS_AUTOCHECKBOX, 6, 56, 79, 15, "Don't show again"},
          {-1, "STATIC", kChild, 31, 12, 169, 15, "All Undo/Redo information will be cleared."},
          {-1, "STATIC", kChild | SS_ICON, 4, 7, 20, 20, nullptr}}},
        {"EnhanceRes.dll", 60, kPopup, 255, 117, "MS Sans Serif", 8,
         {{1, "BUTTON", kChild | BS_DEFPUSHBUTTON, 191, 91, 45, 15, "OK"},
          {62, "BUTTON", kChild | BS_AUTOCHECKBOX, 11, 94, 79, 15, "Don't show again"},
          {-1, "STATIC", kChild | SS_BITMAP, 11, 12, 30, 30, nullptr},
          {-1, "STATIC", kChild, 47, 7, 189, 44,
           "This photo contains special printing information (P.I.M).\nIf you would like the photo to retain this "
           "information,\nyou must limit your photo editing to Crop, Rotate and\nRemove Red-eye. All other editing "
           "commands will cause the\nP.I.M. information to be lost."},
          {-1, "STATIC", kChild, 11, 55, 225, 29,
           "If you apply a command that removes a photo's P.I.M. information but \nwant to get it back, simply "
           "click \"Undo\". To create a duplicate of your \noriginal file for worry-free photo editing, use the "
           "\"Save As\" command."}}},
        {"BookRes.dll", 5903, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_CONTROL | DS_3DLOOK, 192, 16, "Arial", 8,
         {{6011, "BUTTON", BS_AUTOCHECKBOX, 27, 1, 62, 8, "&Compress"},
          {6012, "SCROLLBAR", 0, 73, 1, 71, 8, nullptr},
          {6013, "STATIC", 0, 22, 1, 45, 8, "&Quality:"}}},
        {"BookRes.dll", 5904, WS_CHILD, 217, 63, "System", 10, {}},
        {"BookRes.dll", 5907, WS_POPUP, 104, 24, "Arial", 10, {}},
    };
    // Each template is read as data, without creating a window, so the numbers compared are those
    // stored in the resource and not sizes already scaled to pixels. A fatal assertion here ends
    // the whole test, leaving the remaining templates unchecked.
    for (const Template& t : templates) {
        SCOPED_TRACE(std::string(t.file) + " " + std::to_string(t.id));
        HINSTANCE library = LoadBeside(t.file);
        ASSERT_NE(library, nullptr);
        auto dialog = lh::win32::loadDialogResource(library, MAKEINTRESOURCEA(t.id));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->style & t.style, t.style);
        EXPECT_EQ(dialog->cx, t.cx);
        EXPECT_EQ(dialog->cy, t.cy);
        EXPECT_EQ(dialog->fontName, t.font);
        EXPECT_EQ(dialog->fontSize, t.points);
        // The counts must agree before the loop, which uses one index for both lists. An empty
        // list, as for 5904 and 5907, therefore demands a template without controls.
        ASSERT_EQ(dialog->controls.size(), t.items.size());
        for (std::size_t i = 0; i < t.items.size(); ++i) {
            const auto& c = dialog->controls[i];
            const Item& want = t.items[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(c.id, want.id);
            EXPECT_EQ(lstrcmpiA(c.className.c_str(), want.className), 0) << c.className;
            EXPECT_EQ(c.style & want.style, want.style);
            // Comparing the four numbers as one vector prints the whole rectangle when any of them
            // differs. The extra parentheses are required: without them the preprocessor would
            // split the macro's arguments at the commas inside the braces.
            EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}), (std::vector<int>{want.x, want.y, want.cx, want.cy}));
            // The rows without a text are the icon, the picture and the scroll bar.
            if (want.text) {
                EXPECT_EQ(c.text, want.text);
            }
        }
        FreeLibrary(library);
    }
}

// Checks that a resource is stored under one language and is not found under the other. The exact
// lookup must fail for the wrong language, while the lookup without a language must still succeed.
TEST(ResourceTables, EachBlockCarriesItsLanguage) {
    constexpr WORD kChinese = 2052, kEnglish = 1033;
    struct Block {
        const char* file;
        LPCSTR type;
        int id;
        WORD language;
    } blocks[] = {
        {"EnhanceRes.dll", RT_STRING, 51, kChinese},   {"EnhanceRes.dll", RT_STRING, 372, kChinese},
        {"EnhanceRes.dll", RT_DIALOG, 57, kChinese},   {"EnhanceRes.dll", RT_DIALOG, 60, kChinese},
        {"EnhanceRes.dll", RT_MENU, 501, kEnglish},    {"EnhanceRes.dll", RT_MENU, 502, kEnglish},
        {"EnhanceRes.dll", RT_MENU, 503, kEnglish},    {"BookRes.dll", RT_STRING, 51, kChinese},
        {"BookRes.dll", RT_STRING, 1621, kChinese},    {"BookRes.dll", RT_DIALOG, 5903, kChinese},
        {"BookRes.dll", RT_MENU, 5905, kChinese},      {"BookRes.dll", RT_MENU, 5910, kChinese},
    };
    for (const Block& b : blocks) {
        SCOPED_TRACE(std::string(b.file) + " " + std::to_string(b.id));
        HINSTANCE library = LoadBeside(b.file);
        ASSERT_NE(library, nullptr);
        // FindResourceExA takes the type before the name, while FindResourceA below takes the name
        // before the type. Swapping them still compiles, since both are of the same pointer type.
        EXPECT_NE(FindResourceExA(library, b.type, MAKEINTRESOURCEA(b.id), b.language), nullptr);
        const WORD other = b.language == kChinese ? kEnglish : kChinese;
        EXPECT_EQ(FindResourceExA(library, b.type, MAKEINTRESOURCEA(b.id), other), nullptr);
        // The error code tells that the type and id were found and only the language was missing.
        // It has to be read straight after the failed lookup, before another call can replace it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
        // The plain finder takes any language.
        EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(b.id), b.type), nullptr);
        FreeLibrary(library);
    }
    HINSTANCE library = LoadBeside("EnhanceRes.dll");
    // Strings are looked up here by their own id, one resource for each. Windows itself packs
    // sixteen strings into a block, which would put id 51 in block 51 / 16 + 1 = 4.
    HRSRC title = FindResourceExA(library, RT_STRING, MAKEINTRESOURCEA(51), kChinese);
    ASSERT_NE(title, nullptr);
    // Eleven bytes for eleven letters: one byte a character, with no length prefix and no
    // terminator. The comparison below therefore takes an explicit length, and it must run before
    // the library that holds the bytes is freed.
    EXPECT_EQ(SizeofResource(library, title), 11u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(library, title)), "Lumenharbor", 11), 0);
    FreeLibrary(library);
}

// Calls the exported functions as a module would, by name at run time. The rows include an index
// of -1 for both libraries, which must give the same font as index 0: in the book library an index
// outside 0 to 5 selects row 0.
TEST(ResourceTables, FontTablesAndConstants) {
    struct Font {
        const char* file;
        int index;
        LONG height, weight;
        const char* face;
    } fonts[] = {
        {"EnhanceRes.dll", 0, 8, 400, "MS Sans Serif"}, {"EnhanceRes.dll", 1, 8, 700, "MS Sans Serif"},
        {"EnhanceRes.dll", 2, 18, 700, "MS Sans Serif"}, {"EnhanceRes.dll", 3, 6, 400, "MS Sans Serif"},
        {"EnhanceRes.dll", 4, 8, 400, "MS Sans Serif"},  {"EnhanceRes.dll", -1, 8, 400, "MS Sans Serif"},
        {"BookRes.dll", 3, 6, 100, "MS Sans Serif"},     {"BookRes.dll", 5, 6, 300, "MS Sans Serif"},
        {"BookRes.dll", -1, 8, 400, "MS Sans Serif"},
    };
    for (const Font& f : fonts) {
        SCOPED_TRACE(std::string(f.file) + " " + std::to_string(f.index));
        HINSTANCE library = LoadBeside(f.file);
        ASSERT_NE(library, nullptr);
        // The lookup returns an untyped function pointer, so the compiler cannot check this
        // signature against the export. A change to the parameters of ResLogFont or ResGetConst
        // must be repeated in these casts.
        auto logFont = reinterpret_cast<LOGFONTA* (*)(LOGFONTA*, int)>(GetProcAddress(library, "ResLogFont"));
        auto constant = reinterpret_cast<int (*)(int)>(GetProcAddress(library, "ResGetConst"));
        ASSERT_NE(logFont, nullptr);
        ASSERT_NE(constant, nullptr);
        LOGFONTA font;
        // Filling the record with a nonzero pattern shows whether the export clears it. If it set
        // only height, weight and face, lfWidth would still read 0x5A5A5A5A and the check for 0
        // would fail.
        std::memset(&font, 0x5A, sizeof font);
        logFont(&font, f.index);
        EXPECT_EQ(font.lfHeight, f.height);
        EXPECT_EQ(font.lfWeight, f.weight);
        EXPECT_EQ(font.lfCharSet, 0);
        EXPECT_EQ(font.lfWidth, 0);
        // In the book library this face comes from ResUIFontName, "MS Sans Serif", and not from
        // ResFontName, which answers "Arial".
        EXPECT_STREQ(font.lfFaceName, f.face);
        // Ids 1 and 7 are the two that give 13 in the book library; 2 stands for the ids that give
        // 0.
        EXPECT_EQ(constant(7), 13);
        EXPECT_EQ(constant(1), 13);
        EXPECT_EQ(constant(2), 0);
        // Both function pointers point into the library, so it is freed only after the last call
        // through them.
        FreeLibrary(library);
    }
}
