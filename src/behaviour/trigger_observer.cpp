/*
 * Defines the global trigger observer, which starts out null.
 */
#include "behaviour/flow_state.h"

TriggerObserver g_TriggerObserver = nullptr;
