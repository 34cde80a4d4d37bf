/*
 * Extra exports of the camera simulator, for tests and tools. The system itself
 * never calls them. Look them up with dlsym like the SDK functions.
 */
#ifndef LUMIQ_SIMULATOR_EDSSIMCONTROL_H
#define LUMIQ_SIMULATOR_EDSSIMCONTROL_H

#include "edsdk/EDSDK.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the simulated world with a scenario text (NULL: the built-in one). Only
 * while the SDK is not initialised; EDS_ERR_INVALID_PARAMETER for a text it cannot use. */
EdsError EdsSimLoadScenario(const char* scenarioJson);
/* Runs one control action, the same as a line of the EDSDK_SIM_CONTROL file. */
EdsError EdsSimControl(const char* actionJson);
/* Contract violations seen so far in this process, and the text of the last one
 * (copied NUL-terminated into buffer; the result is the text's full length). */
uint32_t EdsSimViolationCount(void);
uint32_t EdsSimLastViolation(char* buffer, uint32_t size);
/* SDK objects currently holding references. */
int32_t EdsSimLiveObjectCount(void);
/* Calls currently held by a fault rule's delay or hang (waiting with the simulator
 * unlocked, so other threads' calls run meanwhile). */
int32_t EdsSimHeldCallCount(void);
/* The generated content of a file item, read without moving its transfer cursor. */
EdsError EdsSimReadContent(EdsRef item, uint64_t offset, void* buffer, uint64_t size);

#ifdef __cplusplus
}
#endif

#endif /* LUMIQ_SIMULATOR_EDSSIMCONTROL_H */
