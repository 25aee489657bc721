#pragma once
// Base of every component whose operation ends in a success or a failure that the screen
// reacts to (a bought item, a named character, a chosen house). The derived class only
// calls CallSuccess / CallFailure; what happens next is wired in the scene data on
// onSuccess / onFail. The component's own handlers are subscribed only while it is
// enabled, so a disabled component passes nothing on.
//
// A derived class that overrides onEnable() or onDisable() must call the EventCaller
// version, or it stops reacting.

#include <functional>
#include <string>
#include <vector>

#include "platform/Widgets.h"

// The optional argument record of an event; every caller in the game passes none.
struct EventArguments {};

class EventCaller;

// A callback bound to an object. Two handlers are equal when they are bound to the same
// object and name the same operation.
struct EventHandler {
    using Callback = std::function<void(EventCaller* sender, const EventArguments* eventArguments)>;

    EventHandler() = default;
    EventHandler(const luma::Object* boundTarget, std::string operationName, Callback onEvent)
        : target(boundTarget), operation(std::move(operationName)), callback(std::move(onEvent)) {}

    const luma::Object* target = nullptr;
    std::string operation;
    Callback callback;

    bool operator==(const EventHandler& o) const { return target == o.target && operation == o.operation; }
};

class EventCaller : public luma::SceneComponent {
    LUMA_COMPONENT(EventCaller)
public:
    luma::WiredEvent onSuccess;
    luma::WiredEvent onFail;

    // Subscribing to the two events.
    void addEventSuccess(EventHandler handler);
    void removeEventSuccess(const EventHandler& handler);
    void addEventFailure(EventHandler handler);
    void removeEventFailure(const EventHandler& handler);
    size_t successHandlerCount() const { return EventSuccess.size(); }
    size_t failureHandlerCount() const { return EventFailure.size(); }

    void onEnable() override;
    void onDisable() override;

protected:
    virtual void CallSuccess(const EventArguments* eventArguments);
    virtual void CallFailure(const EventArguments* eventArguments);

private:
    std::vector<EventHandler> EventSuccess;
    std::vector<EventHandler> EventFailure;

    void HandleSuccess(EventCaller* sender, const EventArguments* eventArguments);
    void HandleFail(EventCaller* sender, const EventArguments* eventArguments);
    EventHandler ownSuccessHandler();
    EventHandler ownFailHandler();
    static void raise(const std::vector<EventHandler>& handlers, EventCaller* sender,
                      const EventArguments* eventArguments);
};
