/*
 * Reports a full list from outside the template; it only logs, and Subscribe then returns an empty
 * Subscription.
 */
#include "game/EventList.h"

#include <string>

#include "platform/core/Log.h"

namespace gh::detail {

void EventListFull(std::string_view name, std::size_t capacity) {
  Log::Error("event list " + std::string(name) + " is full (" + std::to_string(capacity) +
             " subscribers): the new one is not subscribed");
}

}  // namespace gh::detail
