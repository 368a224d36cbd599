/*
 * Plays the user's part from scripts that a test fills in beforehand. Each pump call advances a
 * counter and runs the actions filed for that number, while boxes and dialogs take their answers
 * from the front of queues. What was shown is recorded before it is answered, and clear_records()
 * drops those records but leaves the counter and the remaining scripts alone.
 */
#include "support/scripted_ui_services.h"

#include <stdexcept>

namespace quorlin::testing {

void ScriptedUiServices::at_pump(int n, std::function<void()> action) {
    actions_.emplace(n, std::move(action));
}

void ScriptedUiServices::from_pump(int n, std::function<bool()> action) {
    repeating_.emplace_back(n, std::move(action));
}

void ScriptedUiServices::answer_boxes(std::initializer_list<MessageResult> answers) {
    box_answers_.insert(box_answers_.end(), answers);
}

void ScriptedUiServices::on_next_box(std::function<void()> action) {
    box_actions_.push_back(std::move(action));
}

void ScriptedUiServices::answer_dialogs(std::initializer_list<std::optional<QString>> answers) {
    dialog_answers_.insert(dialog_answers_.end(), answers);
}

void ScriptedUiServices::clear_records() {
    boxes_.clear();
    dialogs_.clear();
    modes_.clear();
}

void ScriptedUiServices::pump(PumpMode mode) {
    ++pump_count_;
    modes_.push_back(mode);
    run_before_pump();
    bool acted = false;
    auto [first, last] = actions_.equal_range(pump_count_);
    // Due actions leave the map before the first one runs, so an action may itself call at_pump()
    // or pump() without disturbing this loop.
    std::vector<std::function<void()>> due;
    for (auto it = first; it != last; ++it) {
        due.push_back(std::move(it->second));
    }
    actions_.erase(first, last);
    for (auto& action : due) {
        action();
        acted = true;
    }
    for (auto it = repeating_.begin(); it != repeating_.end();) {
        if (pump_count_ >= it->first) {
            acted = true;
            if (it->second()) {
                it = repeating_.erase(it);
                continue;
            }
        }
        ++it;
    }
    // With a stall_limit of 2, the third idle wait in a row throws; a Poll call or a scripted
    // action starts the count again.
    if (mode == PumpMode::WaitForEvent && !acted) {
        if (++idle_waits_ > stall_limit) {
            throw std::runtime_error("the scripted pump waited for an event that never came");
        }
    } else {
        idle_waits_ = 0;
    }
}

MessageResult ScriptedUiServices::message_box(const QString& text, MessageButtons buttons,
                                              MessageIcon icon, const QString& title) {
    count_hold();
    boxes_.push_back(Box{text, buttons, icon, title.isEmpty() ? application_title() : title});
    if (!box_actions_.empty()) {
        auto action = std::move(box_actions_.front());
        box_actions_.pop_front();
        action();
    }
    if (buttons == MessageButtons::Ok) {
        return MessageResult::Ok;
    }
    // Read only after the box action has run, so that action can still supply the answer. Ok boxes
    // returned above and use up no answer.
    if (box_answers_.empty()) {
        return MessageResult::Cancel;
    }
    const MessageResult answer = box_answers_.front();
    box_answers_.pop_front();
    return answer;
}

bool ScriptedUiServices::show(bool save) {
    count_hold();
    dialogs_.push_back(Dialog{save, dialog_});
    if (dialog_answers_.empty()) {
        return false;
    }
    std::optional<QString> answer = std::move(dialog_answers_.front());
    dialog_answers_.pop_front();
    if (!answer) {
        return false;
    }
    // Only an accepted dialog changes the settings; the record made above keeps the earlier name.
    dialog_.file_name = *answer;
    return true;
}

}  // namespace quorlin::testing
