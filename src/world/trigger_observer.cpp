/*
 * Defines the global trigger observer, which starts out null.
 */
#include "world/flow_state.h"

TriggerObserver g_TriggerObserver = nullptr;
