#pragma once

#include <QDialog>

namespace planivo {

// What the two pickers share: FormShow runs once per showing, and the close box during
// the list's query cancels it, the picker closing once the show handler has ended.
class PickerDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    virtual void FormShow() = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace planivo
