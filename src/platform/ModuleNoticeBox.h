#pragma once

#include "platform/Dialogs.h"
#include "platform/PlatformModule.h"

#include <QSet>
#include <QString>

namespace kavoret {

// Shows each module problem once in a message box, so that a student or
// teacher sees it, not only standard error. The network module serves two
// adapters; its problem is still shown once.
class ModuleNoticeBox {
public:
    ModuleNoticeBox(Dialogs& dialogs, QString title)
        : dialogs_(dialogs), title_(std::move(title)) {}

    void show(const QString& text) {
        if (shown_.contains(text))
            return;
        shown_.insert(text);
        dialogs_.message(text, title_, Dialogs::Icon::Warning);
    }

    // A notice for a lazy adapter; this box must outlive it.
    ModuleNotice notice() {
        return [this](const QString& text) { show(text); };
    }

private:
    Dialogs& dialogs_;
    QString title_;
    QSet<QString> shown_;
};

} // namespace kavoret
