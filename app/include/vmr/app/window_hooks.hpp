#pragma once
// The main window's hooks: shown once its first page has loaded, and kept
// open while the document has unsaved changes until the user answers the
// close question.
#include <string>
#include <string_view>

#include "vmr/app/shell.hpp"

namespace vmr::app {

inline constexpr std::string_view kCloseQuestionTitle = "Velmora";
inline constexpr std::string_view kCloseQuestionText =
    "במסמך קיימים שינויים שלא נשמרו.\n"
    "האם לצאת ללא שמירה? (בחר 'כן' ליציאה ללא שמירה, 'לא' לחזרה למסמך)";
// The buttons say the words that the text names.
inline constexpr std::string_view kCloseQuestionYes = "כן";
inline constexpr std::string_view kCloseQuestionNo = "לא";

// The settings key under which the page keeps the interface language.
inline constexpr std::string_view kInterfaceLanguageSetting = "vmr_lang";

// The interface language as the page chose it: the one kept in the settings,
// else the registry's, else Hebrew.
std::string interface_language(Shell& shell);

// A confirmation question of the page (window.confirm) as the shell's own
// message box: the program's name as its title, the page's text, and OK and
// Cancel in the interface language.
struct PageQuestion {
  std::string title, text, ok, cancel;
};
PageQuestion page_confirm_question(Shell& shell, std::string_view text);

// A finished load of the main web view: the first one maximises, shows and
// focuses the window, between the "main-ready-to-show" and "main-shown"
// marks, followed by the memory line when tracing.
void on_main_page_load(Shell& shell);

// A close request of the main window. True: the close is prevented and the
// close question runs on a thread of its own.
bool on_main_close_request(Shell& shell);

// The question thread's body: Yes clears the unsaved-changes flag and closes
// the window; No, or no answer, leaves both.
void confirm_exit_dialog(Shell& shell);

}  // namespace vmr::app
