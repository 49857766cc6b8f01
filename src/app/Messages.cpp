/*
 * Routes message boxes and file-open dialogs through one place, so a test or a held state can
 * answer them instead of a real window. showMessage first checks the hold flag set by holdMessages
 * and then answers at once: No to a Yes/No kind, OK to anything else. Otherwise it calls a handler
 * installed with setMessageHandler, or builds a modal QMessageBox. chooseFile likewise prefers a
 * handler from setFileDialogHandler over the real QFileDialog. The handlers live in function-local
 * statics, and the hold flag is one global shared by every call.
 */
#include "app/Messages.h"

#include "foundation/ErrorText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace planivo {

namespace {

MessageHandler& messageHandler()
{
    static MessageHandler handler;
    return handler;
}

bool g_messagesHeld = false;

FileDialogHandler& fileDialogHandler()
{
    static FileDialogHandler handler;
    return handler;
}

// The low four bits of a kind pick the buttons and the next four the icon: kYesNoWarning, 52,
// masks to 48 here (Warning) and to 4 in realMessageBox (Yes and No).
QMessageBox::Icon iconOf(int kind)
{
    switch (kind & 0xF0) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int realMessageBox(const MessageRequest& request)
{
    QMessageBox box(iconOf(request.kind), request.title, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // Texts are shown as written: a server message with "<b>" in it is not markup.
    box.setTextFormat(Qt::PlainText);
    // Only button code 4 shows Yes and No, with Esc answering No; any other code, such as 0 from
    // kOkError, shows a single OK that Esc also presses.
    if ((request.kind & 0x0F) == 4) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? kButtonYes : kButtonNo;
    }
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    if (!request.buttonText.isEmpty())
        ok->setText(request.buttonText);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return kButtonOk;
}

std::optional<FileDialogChoice> realFileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(request.filters);
    // An index outside the list leaves the dialog's own first filter selected.
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex));
    if (!request.fileName.isEmpty()) {
        dialog.setDirectory(QFileInfo(request.fileName).absolutePath());
        dialog.selectFile(request.fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The filter index is -1 when the selected filter text is not one of request.filters.
    return FileDialogChoice{QFileInfo(dialog.selectedFiles().first()).absoluteFilePath(),
                            int(request.filters.indexOf(dialog.selectedNameFilter()))};
}

} // namespace

int showMessage(const MessageRequest& request)
{
    if (g_messagesHeld)
        return (request.kind & 0x0F) == 4 ? kButtonNo : kButtonOk;
    if (messageHandler())
        return messageHandler()(request);
    return realMessageBox(request);
}

void holdMessages(bool hold)
{
    g_messagesHeld = hold;
}

int showMessage(const QString& text, const QString& title, int kind)
{
    return showMessage(MessageRequest{text, title, kind, {}});
}

void showErrorBox(const Error& error)
{
    showMessage(errorBoxText(error), applicationTitle(), kOkError);
}

const QString& applicationTitle()
{
    static const QString title = applicationTitleFrom(QCoreApplication::applicationFilePath());
    return title;
}

std::optional<FileDialogChoice> chooseFile(const FileDialogRequest& request)
{
    if (fileDialogHandler())
        return fileDialogHandler()(request);
    return realFileDialog(request);
}

void setMessageHandler(MessageHandler handler)
{
    messageHandler() = std::move(handler);
}

void setFileDialogHandler(FileDialogHandler handler)
{
    fileDialogHandler() = std::move(handler);
}

} // namespace planivo
