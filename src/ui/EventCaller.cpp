#include "ui/EventCaller.h"

#include <algorithm>

#include "platform/Engine.h"

LUMA_REGISTER(EventCaller) {
    b.data("onSuccess", &EventCaller::onSuccess);
    b.data("onFail", &EventCaller::onFail);
}

namespace {
void removeLastEqual(std::vector<EventHandler>& list, const EventHandler& handler) {
    auto it = std::find(list.rbegin(), list.rend(), handler);
    if (it != list.rend()) list.erase(std::next(it).base());
}
}  // namespace

void EventCaller::addEventSuccess(EventHandler handler) {
    EventSuccess.push_back(std::move(handler));
}
void EventCaller::removeEventSuccess(const EventHandler& handler) {
    removeLastEqual(EventSuccess, handler);
}
void EventCaller::addEventFailure(EventHandler handler) {
    EventFailure.push_back(std::move(handler));
}
void EventCaller::removeEventFailure(const EventHandler& handler) {
    removeLastEqual(EventFailure, handler);
}

EventHandler EventCaller::ownSuccessHandler() {
    return {this, "HandleSuccess", [this](EventCaller* s, const EventArguments* a) { HandleSuccess(s, a); }};
}

EventHandler EventCaller::ownFailHandler() {
    return {this, "HandleFail", [this](EventCaller* s, const EventArguments* a) { HandleFail(s, a); }};
}

void EventCaller::onEnable() {
    addEventSuccess(ownSuccessHandler());
    addEventFailure(ownFailHandler());
}

void EventCaller::onDisable() {
    removeEventSuccess(ownSuccessHandler());
    removeEventFailure(ownFailHandler());
}

void EventCaller::raise(const std::vector<EventHandler>& handlers, EventCaller* sender,
                        const EventArguments* eventArguments) {
    // A copy: a handler may subscribe or unsubscribe while the event runs.
    auto snapshot = handlers;
    for (auto& h : snapshot)
        if (h.callback) h.callback(sender, eventArguments);
}

void EventCaller::CallSuccess(const EventArguments* eventArguments) {
    raise(EventSuccess, this, eventArguments);
}

void EventCaller::CallFailure(const EventArguments* eventArguments) {
    raise(EventFailure, this, eventArguments);
}

void EventCaller::HandleSuccess(EventCaller*, const EventArguments*) {
    if (!onSuccess.calls.empty()) onSuccess.invoke(engine());
}

void EventCaller::HandleFail(EventCaller*, const EventArguments*) {
    if (!onFail.calls.empty()) onFail.invoke(engine());
}
