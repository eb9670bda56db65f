#pragma once

#include <QFunctionPointer>
#include <QString>
#include <functional>
#include <memory>

namespace kavoret {

// Tells the person at the screen, once, that a module cannot be used: the text
// names the file and says what to do.
using ModuleNotice = std::function<void(const QString& text)>;

// What a module's file says about it, before it is loaded.
enum class ModuleFileState {
    Usable,     // there, and of this program's build
    Missing,    // no file
    OtherBuild, // a module of another build (the program was updated while running)
};

// The build identity a module's file carries; empty when it carries none or
// cannot be read.
QString moduleFileBuildId(const QString& modulePath);

// Whether the module file is there and of this build (see platform/BuildId.h).
ModuleFileState checkModuleFile(const QString& modulePath);

// The entry point of one of the program's own modules (libraries beside the
// program that it loads only when their adapter is first needed, so that their
// dependencies stay out of the start-up). Null when the module or the entry
// cannot be loaded; error then says why, naming the file, in words for the
// screen. A module of another build is not loaded at all. A loaded module
// stays loaded for the life of the process.
QFunctionPointer moduleEntry(const QString& modulePath, const char* entryName, QString& error);

// The adapter a module makes through its entry (a function taking nothing and
// returning a new T), made on the first get() and owned here. Loading is tried
// once: after a failure get() stays null, loadError() says why and the notice,
// when given, is told.
template <typename T> class ModuleObject {
public:
    ModuleObject(QString modulePath, const char* entryName, ModuleNotice notice = {})
        : modulePath_(std::move(modulePath)), entryName_(entryName), notice_(std::move(notice)) {}

    T* get() {
        if (!object_ && loadError_.isEmpty()) {
            using Make = T* (*)();
            if (const auto make =
                    reinterpret_cast<Make>(moduleEntry(modulePath_, entryName_, loadError_))) {
                object_.reset(make());
                if (!object_)
                    loadError_ = modulePath_ + QStringLiteral(": ") +
                                 QString::fromLatin1(entryName_) + QStringLiteral(" made nothing");
            }
            if (!object_ && notice_)
                notice_(loadError_);
        }
        return object_.get();
    }

    // The adapter once made, without trying to load the module.
    T* loaded() const { return object_.get(); }

    // Why the module could not be loaded; empty while it could (or was not tried).
    const QString& loadError() const { return loadError_; }

private:
    QString modulePath_;
    const char* entryName_;
    ModuleNotice notice_;
    std::unique_ptr<T> object_;
    QString loadError_;
};

} // namespace kavoret
