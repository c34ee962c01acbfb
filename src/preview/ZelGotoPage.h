#pragma once

#include <QDialog>

class QLineEdit;

namespace kiv {

/// The dialog that asks for a page number to go to ("Page Movement").
class TZelGotoPage : public QDialog {
public:
    explicit TZelGotoPage(QWidget* Parent = nullptr);

    /// The text entered, not yet converted.
    QString PageText() const;
    QLineEdit* PageEdit() const { return FEdit; }

private:
    QLineEdit* FEdit;
};

} // namespace kiv
