/*
 * Turns requests for a message, a line of text or a file name into application-modal Qt dialogs,
 * and turns what the user did back into a plain answer. Small helpers translate icons, buttons and
 * filters into Qt's terms, and one translates buttons back, both to find the default button and to
 * report the clicked one. Each dialog is built for a single call, blocks in exec, and is gone when
 * the call returns.
 */
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace morva {

namespace {

// Null when no window of the program is active; the dialog then has no parent.
QWidget* ModalParent() {
    return QApplication::activeWindow();
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Only the first count entries are real buttons; the rest are NoButton padding that must not be
// added to a box.
struct ButtonSet {
    QMessageBox::StandardButton buttons[3];
    int count;
};

ButtonSet ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel:
        return {{QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::NoButton}, 2};
    case MessageButtons::YesNoCancel:
        return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, 3};
    case MessageButtons::Ok:
        break;
    }
    return {{QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::NoButton}, 1};
}

// "description|pattern" as Qt writes a name filter: "description (pattern)".
QString QtNameFilter(const QString& filter) {
    // Only the first bar splits: "Text|*.txt" becomes "Text (*.txt)", and a later bar would stay
    // inside the parentheses. A filter without a bar passes unchanged.
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        return filter;
    }
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}

MessageAnswer AnswerOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        break;
    }
    return MessageAnswer::Cancel;
}

// The caller owns the returned box, even where it has a parent, and has yet to run it.
QMessageBox* BuildMessageBox(const MessageBoxRequest& request) {
    auto* box = new QMessageBox(ModalParent());
    box->setIcon(ToQtIcon(request.icon));
    box->setWindowTitle(request.title);
    box->setText(request.text);
    // Keeps text that looks like markup, such as a name holding "<b>", from being drawn as rich
    // text.
    box->setTextFormat(Qt::PlainText);
    const ButtonSet set = ButtonsOf(request.buttons);
    for (int i = 0; i < set.count; ++i) {
        QPushButton* button = box->addButton(set.buttons[i]);
        // Buttons are compared as answers, since the request names its default that way: with Yes,
        // No, Cancel and a default of No, the second button matches. Without a requested default
        // the first button takes the role; a requested one that is not in the set marks none here.
        const bool named =
            request.defaultButton && AnswerOf(set.buttons[i]) == *request.defaultButton;
        if (named || (i == 0 && !request.defaultButton)) {
            box->setDefaultButton(button);
        }
    }
    // Esc and the close box mean Cancel where there is one, else the only button.
    box->setEscapeButton(box->button(set.count > 1 ? QMessageBox::Cancel : QMessageBox::Ok));
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

} // namespace

MessageAnswer QtDialogs::ShowMessage(const MessageBoxRequest& request) {
    std::unique_ptr<QMessageBox> box(BuildMessageBox(request));
    box->exec();
    const QMessageBox::StandardButton clicked = box->standardButton(box->clickedButton());
    // No clicked button gives NoButton, which AnswerOf would report as Cancel. A box with only OK
    // never offers that answer, so the case is settled before the translation.
    if (clicked == QMessageBox::NoButton) {
        return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    return AnswerOf(clicked);
}

QString QtDialogs::ShowInputBox(const QString& prompt, const QString& title) {
    QInputDialog dialog(ModalParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(QString());
    dialog.setWindowModality(Qt::ApplicationModal);
    // Cancelling and accepting an empty line both give an empty text, so callers cannot tell them
    // apart.
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.textValue();
}

std::optional<QString> QtDialogs::ShowFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(ModalParent(), request.title);
    // Qt's own dialog behaves the same on every desktop: no extension is added to a typed
    // name, and the overwrite question is asked only where we say so.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.mode == FileDialogMode::Save ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    // A name that does not exist is accepted; the reader decides what a missing file means.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the opposite of the request's flag, and it matters only when saving.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setNameFilter(QtNameFilter(request.filter));
    dialog.setDefaultSuffix(QString());
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // An accepted dialog with no name counts as cancelled, so a returned value is never an empty
    // text.
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) {
        return std::nullopt;
    }
    return files.front();
}

} // namespace morva
