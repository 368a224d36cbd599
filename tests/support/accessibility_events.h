#pragma once

// Assistive technology switched on for the length of a test. The offscreen platform has no bridge
// to a real screen reader, so nothing would hear the widgets' accessibility events; while an
// AccessibilityEvents lives, accessibility is on and every event comes here instead, in order.
//
// Uses Qt's private platform headers: a test that includes it links Qt6::GuiPrivate.

#include <QAccessible>
#include <QAccessibleEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <vector>

namespace quorlin::testing {

class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
        QString text;  // the text inserted or removed, for those two
    };

    AccessibilityEvents() {
        current_ = this;
        QAccessible::installUpdateHandler(&AccessibilityEvents::handle);
        if (QPlatformAccessibility* platform = platform_accessibility()) {
            platform->setActive(true);
        }
    }
    ~AccessibilityEvents() {
        if (QPlatformAccessibility* platform = platform_accessibility()) {
            platform->setActive(false);
        }
        QAccessible::installUpdateHandler(nullptr);
        current_ = nullptr;
    }
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    // Whether the switch worked: false where the platform has no accessibility at all.
    static bool active() { return QAccessible::isActive(); }

    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }
    // The events of one type, for one object or for all.
    std::vector<Event> of(QAccessible::Event type, const QObject* object = nullptr) const {
        std::vector<Event> found;
        std::copy_if(events_.begin(), events_.end(), std::back_inserter(found),
                     [&](const Event& e) {
                         return e.type == type && (object == nullptr || e.object == object);
                     });
        return found;
    }
    std::size_t count(QAccessible::Event type, const QObject* object = nullptr) const {
        return of(type, object).size();
    }
    // The events sent to one object, of any type.
    std::size_t count_for(const QObject* object) const {
        return static_cast<std::size_t>(std::count_if(
            events_.begin(), events_.end(), [&](const Event& e) { return e.object == object; }));
    }

private:
    static QPlatformAccessibility* platform_accessibility() {
        QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
        return integration != nullptr ? integration->accessibility() : nullptr;
    }

    static void handle(QAccessibleEvent* event) {
        if (current_ == nullptr) {
            return;
        }
        Event kept{event->type(), event->object(), QString()};
        if (event->type() == QAccessible::TextInserted) {
            kept.text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
        } else if (event->type() == QAccessible::TextRemoved) {
            kept.text = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
        }
        current_->events_.push_back(std::move(kept));
    }

    inline static AccessibilityEvents* current_ = nullptr;
    std::vector<Event> events_;
};

}  // namespace quorlin::testing
