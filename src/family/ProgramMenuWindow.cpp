#include "family/ProgramMenuWindow.h"

#include "platform/Shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavoret::family {

ProgramMenuWindow::ProgramMenuWindow(QString root, Shell& shell, QWidget* parent)
    : QWidget(parent), root_(std::move(root)), shell_(shell), programs_(findPrograms(root_)) {
    setWindowTitle(QStringLiteral("プログラムメニュー"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("プログラムを選んでください"), this);
    heading->setObjectName(QStringLiteral("heading"));
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 6);
    heading->setFont(big);
    layout->addWidget(heading);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("programs"));
    list_->setFont(big);
    for (const MenuProgram& program : programs_)
        list_->addItem(program.title);
    layout->addWidget(list_);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    if (programs_.isEmpty())
        message_->setText(QStringLiteral("「%1」にプログラムが見つかりません。").arg(root_));
    layout->addWidget(message_);

    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton(QStringLiteral("起動する(&S)"), this);
    start_->setObjectName(QStringLiteral("start"));
    start_->setEnabled(!programs_.isEmpty());
    start_->setDefault(true);
    quit_ = new QPushButton(QStringLiteral("終わる(&Q)"), this);
    quit_->setObjectName(QStringLiteral("quit"));
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(quit_);
    layout->addLayout(buttons);

    if (!programs_.isEmpty())
        list_->setCurrentRow(0);
    connect(start_, &QPushButton::clicked, this, &ProgramMenuWindow::startChosen);
    connect(list_, &QListWidget::itemActivated, this, [this] { startChosen(); });
    connect(quit_, &QPushButton::clicked, this, &QWidget::close);
    resize(480, 360);
}

void ProgramMenuWindow::startChosen() {
    const int row = list_->currentRow();
    if (row < 0 || row >= programs_.size())
        return;
    const MenuProgram& program = programs_[row];
    if (shell_.start(program.path, {})) {
        close();
        return;
    }
    message_->setText(QStringLiteral("「%1」を起動できません。").arg(program.path));
}

} // namespace kavoret::family
