// The window library's two message tables: the texts of its 67 error codes and
// the names of its 173 operations by function identifier, as the error box
// prints them.
#include "ui/window.h"

namespace {

// Turns numeric error codes and function identifiers into the text shown to the user. Two constant
// tables are indexed directly by number, so the position of a string is its meaning and the
// trailing numbers are only a reading aid. The tables are private to this unit, and the two lookup
// functions below are the way in: each checks its argument against the table's size and falls back
// to a fixed text when it is out of range. Nothing is modified at run time, so no call order is
// needed.
constexpr const char* kErrorTexts[] = {
    "Unrecognized Error",  // 0
    "NULL pointer is not allowed",  // 1
    "Far heap exhausted",  // 2
    "Invalid default identifier",  // 3
    "Invalid command identifier",  // 4
    "Array lengths are not equal",  // 5
    "Near heap exhausted",  // 6
    "Invalid scroll bar item in s_barchange",  // 7
    "Window is not open",  // 8
    "Border not defined for specified window",  // 9
    "Border message is too long",  // 10
    "Coordinate outside window boundaries",  // 11
    "Invalid name of window corner",  // 12
    "Restore value is not a saved mouse state",  // 13
    "Mouse has not been opened",  // 14
    "Scroll bar cannot have a scroll bar",  // 15
    "Window or viewport is too small",  // 16
    "Window cannot be smaller than viewport",  // 17
    "Viewport too large for specified screen position",  // 18
    "Window size too big (characters > 32K)",  // 19
    "Illegal area specified, starting row or column > ending",  // 20
    "Operation beyond window boundaries",  // 21
    "Can't open specified file",  // 22
    "Error reading font file",  // 23
    "Can't change fonts with a window open",  // 24
    "No font specified for graphics mode",  // 25
    "Invalid font for graphics mode",  // 26
    "Invalid write mode (SYSWRTMODE)",  // 27
    "Array not terminated by NULL value",  // 28
    "Can't change screen size with a window open",  // 29
    "Invalid screen size or screen size unavailable",  // 30
    "Item is not a scroll bar",  // 31
    "Menu is already displayed",  // 32
    "Menu has no items",  // 33
    "Menu is not displayed",  // 34
    "Invalid area",  // 35
    "Coordinate(s) outside window boundaries",  // 36
    "Keyboard buffer is full",  // 37
    "Key not found",  // 38
    "Can't open help file",  // 39
    "Help text is in illegal form",  // 40
    "Window has no fields",  // 41
    "Invalid Parameter",  // 42
    "Field not assigned to window",  // 43
    "Field structure has been destroyed",  // 44
    "Field cannot span lines",  // 45
    "Expecting ENABLE or DISABLE",  // 46
    "No block defined for w_paste",  // 47
    "Original screen contents are not available",  // 48
    "Item does not fit into the window",  // 49
    "Illegal value of type Menu",  // 50
    "Illegal value of type Menu_Item",  // 51
    "Illegal value of type Field",  // 52
    "Invalid value of type Highlight",  // 53
    "Illegal help message position or length",  // 54
    "Invalid action identifier",  // 55
    "Not a sub-window",  // 56
    "Window is already a sub-window to another window",  // 57
    "Invalid control",  // 58
    "Invalid item in c_change",  // 59
    "The size of a scroll bar must be greater than 0",  // 60
    "This function does not apply to a control of the supplied type",  // 61
    "Length of picture does not match template",  // 62
    "Display is not in graphics mode",  // 63
    "Not a saved graphics image",  // 64
    "Saved graphics image does not fit in viewport",  // 65
    "Invalid rectangle",  // 66
};
// The array length is deduced from the initialisers, so this count follows the table by itself.
// Storing it as int keeps the range check in w_error_text a signed comparison against its int
// argument.
constexpr int kErrorCount = sizeof(kErrorTexts) / sizeof(kErrorTexts[0]);
// Stops the build when an entry is added or lost. A dropped comma, for example, would join two
// neighbouring literals into one, leaving 66 entries and shifting every later message down by one
// code. Two swapped entries keep the count at 67 and pass unnoticed, so order has to be checked by
// eye.
static_assert(kErrorCount == 67);

// Index = function identifier; the three "none" slots are unused identifiers.
constexpr const char* kFunctionNames[] = {
    "w_arealight", "w_arearestore", "w_back", "w_borderchange", "w_box", "w_boxi",
    "w_clear", "w_close", "w_closeall", "w_copy", "w_cursdown", "w_cursup", "w_cursleft",
    "w_cursright", "w_curson", "w_cursize", "w_fillchar", "w_fillcolor", "w_front",
    "w_info", "w_input", "w_inputl", "w_lineh", "w_linehi", "w_linev", "w_linevi",
    "w_lmessage", "w_moveto", "w_open", "w_off", "w_on", "w_paste", "w_poscurs",
    "w_print", "w_printc", "w_printf", "w_printl", "w_putcat", "w_putsat", "w_readattr",
    "w_readchar", "w_readtext", "w_scrollarea", "w_size", "w_umessage", "w_viewscroll",
    "w_viewsize", "f_append", "f_batch", "f_clearall", "f_buffersize", "f_calls",
    "f_colors", "f_count", "f_create", "f_delete", "f_echo", "f_editkeys", "f_free",
    "f_getbuffer", "f_getfloat", "f_getint", "f_getlong", "f_getmasked", "f_gethelp",
    "f_help", "f_insert", "f_masksize", "f_process", "f_protect", "f_range",
    "f_setbuffer", "f_setfloat", "f_setint", "f_setlong", "f_validate", "m_create",
    "m_free", "m_additem", "m_delitem", "m_itemcall", "m_itemclose", "m_itemhelpid",
    "m_itemkey", "m_itemhelp", "m_itemname", "m_itemprotect", "m_itemsub", "m_helpcolor",
    "m_helppos", "m_display", "m_selectkeys", "m_setitem", "m_termkeys", "h_loadfile",
    "h_open", "k_ungetkey", "h_show", "h_loadram", "w_ltmessage", "w_rtmessage",
    "w_pencolor", "d_change", "f_return", "f_termkeys", "f_clear", "f_fillchar",
    "m_itemcolor", "w_shadowchange", "m_open", "m_erase", "m_process", "s_button",
    "w_note_change", "w_user_pointer", "w_add_subwindow", "w_del_subwindow",
    "w_get_parent", "w_get_child", "w_get_sibling", "none", "none", "none", "s_scrollbar",
    "s_barchange", "s_getbar", "m_limits", "m_itemcode", "c_add_button", "c_delete",
    "c_getcontrol", "c_change", "c_read", "c_draw", "c_sethandler", "c_userdraw",
    "c_move", "c_add_checkbox", "c_add_radio", "c_add_scrollbar", "c_set_mark",
    "w_fillarea", "w_puts_centered", "d_read", "m_start", "m_item_getname", "m_colors",
    "m_border", "k_activate", "k_deactivate", "k_addkey", "d_readfont", "d_writefont",
    "w_maximize", "w_minimize", "w_restore", "w_explode", "w_implode", "f_getstring",
    "m_call", "f_picture", "f_startclear", "f_justify", "f_getfield", "g_info",
    "g_overlap", "g_save", "g_free", "g_restore", "s_activate", "c_call", "f_paint",
    "f_draw",
};
// Counts the entries the same way as kErrorCount; the three "none" placeholders are included,
// because they hold identifiers 120 to 122 and keep the names after them at their proper index.
constexpr int kFunctionCount = sizeof(kFunctionNames) / sizeof(kFunctionNames[0]);
// The last valid identifier is therefore 172, "f_draw". The WindowFunction values in the header
// index this table, for instance kFnWOpen = 28 gives "w_open", so inserting a name in the middle
// would mislabel the operations behind it even if this number were raised to match.
static_assert(kFunctionCount == 173);

}  // namespace

// Never returns null, so the result can be printed without a check. It points to a string literal
// that lives as long as the program; callers must not free or alter it.
const char* w_error_text(int code) {
  // Codes such as -1 or 67 share entry 0 with code 0 itself, so the returned text alone does not
  // tell an unknown code from zero.
  if (code < 0 || code >= kErrorCount) return kErrorTexts[0];
  // Here code is within 0 to 66; code 8, for example, yields "Window is not open".
  return kErrorTexts[code];
}

// Follows the same contract as w_error_text: a non-null, static string for any int.
const char* w_function_name(int identifier) {
  // Index 0 is a real operation here, "w_arealight", so the fallback needs its own literal instead
  // of borrowing the first entry.
  if (identifier < 0 || identifier >= kFunctionCount) return "Unknown Function";
  // An unused identifier passes the range check, so 121 returns "none" and not "Unknown Function".
  return kFunctionNames[identifier];
}
