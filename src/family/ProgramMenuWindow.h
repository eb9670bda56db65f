#pragma once

#include "family/ProgramMenu.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace kavoret {
class Shell;
}

namespace kavoret::family {

// The family's program menu: lists the programs found in the root, starts the
// chosen one and closes, or just closes.
class ProgramMenuWindow final : public QWidget {
    Q_OBJECT
public:
    ProgramMenuWindow(QString root, Shell& shell, QWidget* parent = nullptr);

    // Starts the chosen program; on success the menu closes.
    void startChosen();

private:
    QString root_;
    Shell& shell_;
    QList<MenuProgram> programs_;
    QListWidget* list_;
    QLabel* message_;
    QPushButton* start_;
    QPushButton* quit_;
};

} // namespace kavoret::family
