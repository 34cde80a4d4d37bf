/* Compiles the SDK header as C, so that it stays a C header with its layout checks. */
#include "edsdk/EDSDK.h"

typedef EdsDirectoryItemInfo EdsHeaderCheckedInC;
