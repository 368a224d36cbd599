#pragma once

#include "cli/console_ui_services.h"

#include <QLatin1String>
#include <QString>

#include <csignal>

namespace quorlin::testing {

// Console services that send the program a Ctrl+C of its own at one point of the run: at the
// report box, or at the first gate of the main loop.
class InterruptingUi : public ConsoleUiServices {
public:
    enum class At { Report, FirstGate };
    explicit InterruptingUi(At at) : at_(at) {
        // As a terminal delivers it, whatever the test was started with.
        std::signal(SIGINT, SIG_DFL);
    }

    void pump(PumpMode mode) override {
        if (at_ == At::FirstGate && mode == PumpMode::Poll && !sent_) {
            sent_ = true;
            std::raise(SIGINT);
        }
        ConsoleUiServices::pump(mode);
    }
    MessageResult message_box(const QString& text, MessageButtons buttons, MessageIcon icon,
                              const QString& title) override {
        if (at_ == At::Report && title == QLatin1String("Report")) {
            std::raise(SIGINT);
        }
        return ConsoleUiServices::message_box(text, buttons, icon, title);
    }

private:
    At at_;
    bool sent_ = false;
};

}  // namespace quorlin::testing
