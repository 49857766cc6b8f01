#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace planivo {

class Error;

// Message-box kinds by their flag values, and the buttons a box returns.
enum MessageKind : int {
    kOkError = 16,
    kOkWarning = 48,
    kYesNoWarning = 52,
    kOkInformation = 64,
};
enum MessageButton : int { kButtonOk = 1, kButtonYes = 6, kButtonNo = 7 };

struct MessageRequest {
    QString text;
    QString title;
    int kind;
    QString buttonText; // replaces the OK caption when given
};

// Every message of the program goes through here: a modal box owned by the active
// window. Returns the button pressed.
int showMessage(const QString& text, const QString& title, int kind);
int showMessage(const MessageRequest& request);

// While windows close at the user's request after a cancelled database call, what is
// left of the interrupted handler reports nothing: boxes are answered at once (OK, or No
// to a question) instead of shown.
void holdMessages(bool hold);

// The default error box: the error's text by the error-box rule, the application title,
// the error icon and OK.
void showErrorBox(const Error& error);

// The title fixed at start from the executable's file name.
const QString& applicationTitle();

struct FileDialogRequest {
    QStringList filters;   // "SQL (*.sql)", ...
    int filterIndex;       // selected entry, from 0
    QString fileName;      // shown again when the dialog opens
};
struct FileDialogChoice {
    QString fileName;      // full path
    int filterIndex;
};
// The standard file-open dialog, single selection; nothing when the user cancels.
std::optional<FileDialogChoice> chooseFile(const FileDialogRequest& request);

// Tests answer messages and dialogs through these instead of real windows.
using MessageHandler = std::function<int(const MessageRequest&)>;
using FileDialogHandler = std::function<std::optional<FileDialogChoice>(const FileDialogRequest&)>;
void setMessageHandler(MessageHandler handler);
void setFileDialogHandler(FileDialogHandler handler);

} // namespace planivo
