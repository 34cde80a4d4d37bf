/*
 * The camera SDK as this system uses it: the 32 entry points, the structures that
 * pass through them, the callback signatures and the numbers the system relies on.
 *
 * Written from what the system calls; it is not the vendor's header. Both the
 * run-time binding (which looks every function up by name) and the camera
 * simulator (which exports them) compile from this file. Structures have the
 * native little-endian layout checked by the static_asserts at the end.
 *
 * Conventions:
 * - Every function returns an EdsError (0 = EDS_ERR_OK), except EdsRetain and
 *   EdsRelease, which return the object's new reference count (kEdsRefCount_Invalid when the
 *   reference was not valid).
 * - EdsRef is an opaque pointer-sized value, 0 meaning none; it is never
 *   dereferenced by the caller. A child or a new object comes back with one
 *   reference that the caller owns and gives back with EdsRelease.
 * - Out structures are filled whatever the result; use them only on result 0.
 * - Fixed text fields are NUL-terminated UTF-8 when shorter than the field.
 * - The SDK is not thread-safe: callers serialise every call, and no call is made
 *   from inside a callback.
 */
#ifndef LUMIQ_SDK_EDSDK_H
#define LUMIQ_SDK_EDSDK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types -------------------------------------------------------- */

typedef uint32_t EdsError;
/* A plain void pointer lets the compiler accept a camera, a volume, a directory item or a stream
   in the same argument, so passing the right kind of object is up to the caller. */
typedef void* EdsRef;

/* These aliases fix the width of each value at 32 bits on both sides of the call, whereas the size
   of an enum type is the compiler's choice. They are not distinct types: an event id passed where
   a property id belongs compiles without complaint. */
typedef uint32_t EdsPropertyID;
typedef uint32_t EdsCameraCommand;
typedef uint32_t EdsPropertyEvent;
typedef uint32_t EdsObjectEvent;
typedef uint32_t EdsStateEvent;
typedef uint32_t EdsDataType;
typedef uint32_t EdsFileCreateDisposition;
typedef uint32_t EdsAccess;
typedef uint32_t EdsSeekOrigin;
typedef uint32_t EdsProgressOption;
typedef uint32_t EdsStorageType;
typedef uint32_t EdsSaveTo;
/* Signed, unlike most of the aliases around it, because the value travels in the int32_t param of
   EdsSendCommand. */
typedef int32_t EdsShutterButton;
typedef int32_t EdsDrivePowerZoom;
typedef uint32_t EdsEvfDepthOfFieldPreview;

/* ---- Structures --------------------------------------------------------- */

#define EDS_MAX_NAME 256
/* Part of the binary layout: 12 bytes of header plus 128 values of 4 bytes give the 524 bytes
   asserted for EdsPropertyDesc. Changing the number changes how much the SDK side writes into the
   caller's structure. */
#define EDS_PROPERTY_DESC_VALUES 128

typedef struct EdsPoint {
    int32_t x;
    int32_t y;
} EdsPoint;

typedef struct EdsSize {
    int32_t width;
    int32_t height;
} EdsSize;

/* With no padding between the members, the 16 bytes read as four consecutive 32-bit integers: x,
   y, width, height. */
typedef struct EdsRect {
    EdsPoint point;
    EdsSize size;
} EdsRect;

/* Passed by value to EdsSetCapacity. The system always passes {0x7FFFFFFF, 0x1000, 1}. */
typedef struct EdsCapacity {
    /* The values named above stand for 2147483647 clusters of 4096 bytes, just under 8 TiB. The
       product does not fit in 32 bits, so work it out in 64-bit arithmetic. */
    int32_t numberOfFreeClusters;
    int32_t bytesPerSector;
    int32_t reset;
} EdsCapacity;

typedef struct EdsDeviceInfo {
    /* A text that fills all 256 bytes has no terminator, so a reader must stop at EDS_MAX_NAME
       instead of relying on strlen. The same holds for the other char arrays in these structures. */
    char szPortName[EDS_MAX_NAME];
    char szDeviceDescription[EDS_MAX_NAME];
    uint32_t deviceSubType;
    /* Takes part in the layout even if nobody reads it: without these four bytes the structure
       would shrink from 520 to 516 bytes. */
    uint32_t reserved;
} EdsDeviceInfo;

/* Maximum capacity and free space are in KiB: the system multiplies them by 1024. */
typedef struct EdsVolumeInfo {
    /* The two 32-bit words fill offsets 0 to 7, so the 64-bit capacities that follow are aligned
       without padding. Moving one of them would shift every later field. */
    uint32_t storageType;
    /* Takes the kEdsAccess values, including kEdsAccess_Error, so compare it with those names and
       do not treat it as a set of bits. */
    uint32_t access;
    uint64_t maxCapacity;
    /* Counts KiB in spite of its name: 1048576 here means 1073741824 bytes, or 1 GiB. Multiply in
       64 bits, as the field itself is that wide. */
    uint64_t freeSpaceInBytes;
    char szVolumeLabel[EDS_MAX_NAME];
} EdsVolumeInfo;

/* isFolder is read signed: a value above 0 means folder. dateTime is seconds since 1970. */
typedef struct EdsDirectoryItemInfo {
    /* 64 bits wide, so files of 4 GiB and more keep their true length; copying it into a 32-bit
       variable would lose the upper part. */
    uint64_t size;
    /* The sign matters: a word of 0xFFFFFFFF reads as -1 and so means a file, while an unsigned or
       plain non-zero test would call it a folder. */
    int32_t isFolder;
    uint32_t groupID;
    uint32_t option;
    char szFileName[EDS_MAX_NAME];
    uint32_t format;
    /* Unsigned, so the seconds last until the year 2106 instead of 2038. The field ends at offset
       284 and the 8-byte alignment of size adds four bytes of padding, which gives the asserted
       288. */
    uint32_t dateTime;
} EdsDirectoryItemInfo;

/* Only the first numElements values are valid (callers clamp it to 0..128). */
typedef struct EdsPropertyDesc {
    int32_t form;
    int32_t access;
    /* The clamp is needed because propDesc has a fixed length: a count of 200 used as it stands
       would read 72 values past its end, and a negative one would turn huge when converted to an
       unsigned size. */
    int32_t numElements;
    /* Stored signed whatever the property's own type, so an unsigned value of 0xFFFFFFFF shows up
       here as -1; convert before comparing it with unsigned property data. */
    int32_t propDesc[EDS_PROPERTY_DESC_VALUES];
} EdsPropertyDesc;

/* ---- Callbacks ---------------------------------------------------------- */

/* Called from inside EdsDownload. Setting *cancel to non-zero stops the download. */
typedef EdsError (*EdsProgressCallback)(uint32_t percent, void* context, int32_t* cancel);
/* The three event handlers are called only from inside EdsGetEvent. */
typedef EdsError (*EdsPropertyEventHandler)(EdsPropertyEvent event, EdsPropertyID propertyId, uint32_t param,
                                            void* context);
/* The object reference comes with one reference that the handler's owner releases. */
typedef EdsError (*EdsObjectEventHandler)(EdsObjectEvent event, EdsRef object, void* context);
/* The meaning of param depends on the event. No object reference comes with it, so unlike the
   object handler this one leaves nothing to release. */
typedef EdsError (*EdsStateEventHandler)(EdsStateEvent event, uint32_t param, void* context);

/* ---- Entry points ------------------------------------------------------- */

EdsError EdsInitializeSDK(void);
/* Ends what EdsInitializeSDK began. Give back the references and close the sessions first, since
   they belong to the running SDK. */
EdsError EdsTerminateSDK(void);
/* Delivers pending events by calling the registered handlers on the calling thread before it
   returns. The caller is therefore still inside an SDK call while a handler runs, and a handler
   has to put off its own SDK work until later. */
EdsError EdsGetEvent(void);
/* Adds one reference that needs its own EdsRelease. Use it when a second owner is to keep an
   object beyond the life of the first owner's reference. */
uint32_t EdsRetain(EdsRef ref);
/* The result is a count and must not be tested as an EdsError: 0 says that the last reference is
   gone, 1 says that another owner remains, and neither is a failure. */
uint32_t EdsRelease(EdsRef ref);
/* What EdsRetain and EdsRelease return for a reference that was not valid. */
#define kEdsRefCount_Invalid 0xFFFFFFFFu
/* The list is itself an object with a reference to release; the cameras in it are fetched with
   EdsGetChildCount and EdsGetChildAtIndex. */
EdsError EdsGetCameraList(EdsRef* outCameraList);
EdsError EdsGetChildCount(EdsRef ref, int32_t* outCount);
/* Valid indexes run from 0 to the count minus one. Walking a parent with three children yields
   three references to release, besides the one held on the parent. */
EdsError EdsGetChildAtIndex(EdsRef ref, int32_t index, EdsRef* outChild);
EdsError EdsGetDeviceInfo(EdsRef camera, EdsDeviceInfo* outDeviceInfo);
/* A write to kEdsPropID_HiddenPropertyEnable has to come before this call to take effect for the
   session. Pair each successful open with EdsCloseSession. */
EdsError EdsOpenSession(EdsRef camera);
EdsError EdsCloseSession(EdsRef camera);
/* What param means depends on the command. A full shutter press, for example, is command 4 with
   param 3, and letting the button go is the same command with param 0. */
EdsError EdsSendCommand(EdsRef camera, EdsCameraCommand command, int32_t param);
/* Tells the camera how much room the host has for pictures. The structure is passed by value, so
   the caller's copy need not outlive the call. */
EdsError EdsSetCapacity(EdsRef camera, EdsCapacity capacity);
/* First half of a two-step read: it reports the type and the length in bytes, from which the
   caller sizes the buffer for EdsGetPropertyData. Strings and arrays vary in length, so their size
   cannot be assumed. */
EdsError EdsGetPropertySize(EdsRef ref, EdsPropertyID propertyId, int32_t param, EdsDataType* outDataType,
                            int32_t* outSize);
/* The buffer is untyped, so the compiler cannot catch a mismatch: size must be the number of bytes
   really available at outData, and the type is the one EdsGetPropertySize reported. */
EdsError EdsGetPropertyData(EdsRef ref, EdsPropertyID propertyId, int32_t param, int32_t size, void* outData);
/* size counts the bytes at data, for example 4 for a kEdsDataType_UInt32 value. */
EdsError EdsSetPropertyData(EdsRef ref, EdsPropertyID propertyId, int32_t param, int32_t size,
                            const void* data);
/* Lists the values that can be set at the moment. The list can change with the camera's state,
   which kEdsPropertyEvent_PropertyDescChanged announces, so read it again after that event. */
EdsError EdsGetPropertyDesc(EdsRef ref, EdsPropertyID propertyId, EdsPropertyDesc* outDesc);
EdsError EdsGetVolumeInfo(EdsRef volume, EdsVolumeInfo* outVolumeInfo);
/* Erases everything on the volume, so references to its directory items should not be used
   afterwards. */
EdsError EdsFormatVolume(EdsRef volume);
EdsError EdsGetDirectoryItemInfo(EdsRef directoryItem, EdsDirectoryItemInfo* outInfo);
EdsError EdsDeleteDirectoryItem(EdsRef directoryItem);
/* Repeated calls continue where the previous one stopped. */
EdsError EdsDownload(EdsRef directoryItem, uint64_t readSize, EdsRef stream);
/* Ends a transfer that is being given up. A transfer that reached its end is closed with
   EdsDownloadComplete instead; either way the camera learns that the host is done with the item. */
EdsError EdsDownloadCancel(EdsRef directoryItem);
EdsError EdsDownloadComplete(EdsRef directoryItem);
/* The returned stream holds the file open until its reference is released, so release it before
   another part of the program moves or reads the file. */
EdsError EdsCreateFileStream(const char* utf8FileName, EdsFileCreateDisposition disposition, EdsAccess access,
                             EdsRef* outStream);
/* The only origin defined here is kEdsSeek_Begin, for which offset counts from the start of the
   stream. */
EdsError EdsSeek(EdsRef stream, int64_t offset, EdsSeekOrigin origin);
/* context is handed back on each report, so what it points at must stay alive for as long as a
   download can still call the callback. */
EdsError EdsSetProgressCallback(EdsRef ref, EdsProgressCallback callback, EdsProgressOption option,
                                void* context);
/* The context pointer is kept after this call returns. Its target has to outlive every later
   EdsGetEvent that could still run the handler, and the same goes for the two registrations below. */
EdsError EdsSetPropertyEventHandler(EdsRef camera, EdsPropertyEvent event, EdsPropertyEventHandler handler,
                                    void* context);
EdsError EdsSetObjectEventHandler(EdsRef camera, EdsObjectEvent event, EdsObjectEventHandler handler,
                                  void* context);
EdsError EdsSetCameraStateEventHandler(EdsRef camera, EdsStateEvent event, EdsStateEventHandler handler,
                                       void* context);
/* Builds the image object on top of an existing stream, which receives the frame data. The two are
   separate references, and each needs its own release. */
EdsError EdsCreateEvfImageRef(EdsRef stream, EdsRef* outEvfImage);
/* Fills the image with the current live view frame. EDS_ERR_OBJECT_NOTREADY means that no frame is
   there yet and the caller can try again. */
EdsError EdsDownloadEvfImage(EdsRef camera, EdsRef evfImage);

/* ---- Enumerations ------------------------------------------------------- */

enum {
    /* These codes come back in outDataType of EdsGetPropertySize. The numbering has gaps (5, 15 to
       19, 24 to 29 and 38 to 100), so look a type up by its value instead of by its position in
       this list. */
    kEdsDataType_Unknown = 0,
    kEdsDataType_Bool = 1,
    kEdsDataType_String = 2,
    kEdsDataType_Int8 = 3,
    kEdsDataType_Int16 = 4,
    kEdsDataType_UInt8 = 6,
    kEdsDataType_UInt16 = 7,
    kEdsDataType_Int32 = 8,
    kEdsDataType_UInt32 = 9,
    kEdsDataType_Int64 = 10,
    kEdsDataType_UInt64 = 11,
    kEdsDataType_Float = 12,
    kEdsDataType_Double = 13,
    kEdsDataType_ByteBlock = 14,
    kEdsDataType_Rational = 20,
    kEdsDataType_Point = 21,
    kEdsDataType_Rect = 22,
    kEdsDataType_Time = 23,
    /* The element count of an array is its byte size divided by the element width: 16 bytes of
       kEdsDataType_UInt32_Array hold 4 values. An array code cannot be computed from the scalar
       one, as Int32 goes from 8 to 33 but UInt8 from 6 to 34. */
    kEdsDataType_Bool_Array = 30,
    kEdsDataType_Int8_Array = 31,
    kEdsDataType_Int16_Array = 32,
    kEdsDataType_Int32_Array = 33,
    kEdsDataType_UInt8_Array = 34,
    kEdsDataType_UInt16_Array = 35,
    kEdsDataType_UInt32_Array = 36,
    kEdsDataType_Rational_Array = 37,
    kEdsDataType_FocusInfo = 101,
    kEdsDataType_PictureStyleDesc = 102
};

/* Parameter of kEdsCameraCommand_PressShutterButton. */
enum {
    /* The values combine bits: full press is 3, which contains the half press 1, and 0x10000 asks
       for no autofocus, so 0x10003 is a full press without it. */
    CameraCommand_ShutterButton_OFF = 0,
    CameraCommand_ShutterButton_Halfway = 1,
    CameraCommand_ShutterButton_Completely = 3,
    CameraCommand_ShutterButton_Halfway_NonAF = 0x10001,
    CameraCommand_ShutterButton_Completely_NonAF = 0x10003
};

/* Values of kEdsPropID_SaveTo. */
enum { kEdsSaveTo_Camera = 1, kEdsSaveTo_Host = 2, kEdsSaveTo_Both = 3 };

/* Parameter of kEdsCameraCommand_DrivePowerZoom. */
enum {
    /* The low digit gives the direction, 1 for wide and 2 for tele, and 0x10 marks the LimitOn
       variants: 0x12 is 0x10 plus 2. Zero stops the movement. */
    kEdsDrivePowerZoom_Stop = 0,
    kEdsDrivePowerZoom_LimitOff_Wide = 1,
    kEdsDrivePowerZoom_LimitOff_Tele = 2,
    kEdsDrivePowerZoom_LimitOn_Wide = 0x11,
    kEdsDrivePowerZoom_LimitOn_Tele = 0x12
};

/* Values of the property kEdsPropID_Evf_DepthOfFieldPreview, written with EdsSetPropertyData and
   not sent as a command. */
enum { kEdsEvfDepthOfFieldPreview_OFF = 0, kEdsEvfDepthOfFieldPreview_ON = 1 };

/* Parameters of kEdsCameraCommand_DoEvfAf. */
enum { kEdsCameraCommand_EvfAf_OFF = 0, kEdsCameraCommand_EvfAf_ON = 1 };

/* An existing file of the same name is replaced, so a caller that wants to keep it must choose
   another name first. */
enum { kEdsFileCreateDisposition_CreateAlways = 1 };

/* Stream access, and the access word of EdsVolumeInfo. */
enum { kEdsAccess_Read = 0, kEdsAccess_Write = 1, kEdsAccess_ReadWrite = 2 };
/* A macro and not an enumerator because 0xFFFFFFFF does not fit in an int, which C enumeration
   constants have to do. The cast keeps comparisons with the access word unsigned. */
#define kEdsAccess_Error ((EdsAccess)0xFFFFFFFFu)

/* Differs from SEEK_SET of the C library, which is 0, so the two must not be swapped. */
enum { kEdsSeek_Begin = 1 };

enum { kEdsProgressOption_NoReport = 0, kEdsProgressOption_Periodically = 2 };

/* Storage type 0 means no medium in the slot. */
enum { kEdsStorageType_Non = 0 };

/* ---- Camera commands ---------------------------------------------------- */

enum {
    /* Zero is a real command here: a command variable that was merely zeroed would take a picture
       when sent. */
    kEdsCameraCommand_TakePicture = 0x00000000,
    kEdsCameraCommand_ExtendShutDownTimer = 0x00000001,
    kEdsCameraCommand_PressShutterButton = 0x00000004,
    kEdsCameraCommand_DoEvfAf = 0x00000102,
    /* On and off are two separate commands, not one command with a parameter as for the shutter
       button. */
    kEdsCameraCommand_MovieSelectSwON = 0x00000107,
    kEdsCameraCommand_MovieSelectSwOFF = 0x00000108,
    kEdsCameraCommand_DrivePowerZoom = 0x0000010D
};

/* ---- Events ------------------------------------------------------------- */

enum {
    /* The codes ending in 00 are for registration and select a whole family; a handler then sees
       the specific codes. The upper byte tells the families apart: 0x01 for properties, 0x02 for
       objects, 0x03 for state. */
    kEdsPropertyEvent_All = 0x00000100,
    kEdsPropertyEvent_PropertyChanged = 0x00000101,
    kEdsPropertyEvent_PropertyDescChanged = 0x00000102
};

enum {
    kEdsObjectEvent_All = 0x00000200,
    kEdsObjectEvent_VolumeInfoChanged = 0x00000201,
    kEdsObjectEvent_VolumeUpdateItems = 0x00000202,
    kEdsObjectEvent_FolderUpdateItems = 0x00000203,
    kEdsObjectEvent_DirItemCreated = 0x00000204,
    kEdsObjectEvent_DirItemRemoved = 0x00000205,
    kEdsObjectEvent_DirItemInfoChanged = 0x00000206,
    kEdsObjectEvent_DirItemContentChanged = 0x00000207,
    /* The camera is asking the host to fetch a new picture. The item should then be downloaded and
       completed, or cancelled, so that the camera can let go of it. */
    kEdsObjectEvent_DirItemRequestTransfer = 0x00000208,
    kEdsObjectEvent_DirItemRequestTransferDT = 0x00000209,
    kEdsObjectEvent_DirItemCancelTransferDT = 0x0000020A,
    kEdsObjectEvent_VolumeAdded = 0x0000020C,
    kEdsObjectEvent_VolumeRemoved = 0x0000020D
};

enum {
    kEdsStateEvent_All = 0x00000300,
    kEdsStateEvent_Shutdown = 0x00000301,
    kEdsStateEvent_JobStatusChanged = 0x00000302,
    /* Comes ahead of a power-off, while kEdsCameraCommand_ExtendShutDownTimer can still put it
       off; kEdsStateEvent_Shutdown means that the connection is already gone. */
    kEdsStateEvent_WillSoonShutDown = 0x00000303,
    kEdsStateEvent_ShutDownTimerUpdate = 0x00000304,
    kEdsStateEvent_CaptureError = 0x00000305,
    kEdsStateEvent_InternalError = 0x00000306,
    kEdsStateEvent_AfResult = 0x00000309,
    /* The codes are hexadecimal, so this is not the successor of 0x309: 0x30A to 0x30F lie between
       them and have no name here. */
    kEdsStateEvent_BulbExposureTime = 0x00000310,
    kEdsStateEvent_PowerZoomInfoChanged = 0x00000311
};

/* ---- Property ids ------------------------------------------------------- */

enum {
    kEdsPropID_Unknown = 0x0000FFFF,
    kEdsPropID_ProductName = 0x00000002,
    kEdsPropID_FirmwareVersion = 0x00000007,
    /* Check for kEdsBatteryLevel_AC before treating the value as a level; read as a signed number,
       that marker would appear as -1. */
    kEdsPropID_BatteryLevel = 0x00000008,
    kEdsPropID_SaveTo = 0x0000000B,
    kEdsPropID_BatteryQuality = 0x00000010,
    kEdsPropID_BodyIDEx = 0x00000015,
    kEdsPropID_ImageQuality = 0x00000100,
    kEdsPropID_WhiteBalance = 0x00000106,
    kEdsPropID_ColorTemperature = 0x00000107,
    kEdsPropID_PictureStyle = 0x00000114,
    kEdsPropID_AEMode = 0x00000400,
    kEdsPropID_DriveMode = 0x00000401,
    kEdsPropID_ISOSpeed = 0x00000402,
    kEdsPropID_MeteringMode = 0x00000403,
    kEdsPropID_AFMode = 0x00000404,
    kEdsPropID_Av = 0x00000405,
    kEdsPropID_Tv = 0x00000406,
    kEdsPropID_ExposureCompensation = 0x00000407,
    kEdsPropID_FocalLength = 0x00000409,
    kEdsPropID_AvailableShots = 0x0000040A,
    kEdsPropID_LensName = 0x0000040D,
    kEdsPropID_LensStatus = 0x00000416,
    kEdsPropID_PowerZoom_Speed = 0x00000444,
    /* A set of bits, so add or remove kEdsEvfOutputDevice_PC without touching the rest: a current
       value of 1 becomes 3 when live view to the host is switched on. */
    kEdsPropID_Evf_OutputDevice = 0x00000500,
    kEdsPropID_Evf_Mode = 0x00000501,
    kEdsPropID_Evf_DepthOfFieldPreview = 0x00000504,
    kEdsPropID_Evf_ZoomPosition = 0x00000508,
    kEdsPropID_Evf_AFMode = 0x0000050E,
    /* Recording starts with 4, not 1, so a bool cannot be written here directly. */
    kEdsPropID_Record = 0x00000510,
    kEdsPropID_Evf_CoordinateSystem = 0x00000540,
    kEdsPropID_Evf_ZoomRect = 0x00000541,
    kEdsPropID_Evf_PowerZoom_CurPosition = 0x00000550,
    kEdsPropID_Evf_PowerZoom_MaxPosition = 0x00000551,
    kEdsPropID_Evf_PowerZoom_MinPosition = 0x00000552,
    kEdsPropID_LensBarrelStatus = 0x00000605,
    /* Hidden properties; enabled by a write to kEdsPropID_HiddenPropertyEnable before the session opens. */
    kEdsPropID_HiddenPropertyEnable = 0x01000000,
    /* The hidden ids carry 0x01000000 on top of a low part. Keep the full 32 bits when storing an
       id, because 0x01000415 cut to 16 bits would become 0x0415. */
    kEdsPropID_TempStatus = 0x01000415,
    kEdsPropID_FixedMovie = 0x01000422,
    kEdsPropID_ContinuousAfMode = 0x01000433,
    kEdsPropID_MovieServoAf = 0x0100043E,
    kEdsPropID_AutoPowerOffSetting = 0x0100045E,
    kEdsPropID_FocusPosition = 0x0100046E,
    kEdsPropID_Evf_ViewType = 0x01000513
};

/* Bit of kEdsPropID_Evf_OutputDevice that sends live view to the host. */
enum { kEdsEvfOutputDevice_PC = 2 };
/* kEdsPropID_Record values. */
enum { kEdsRecord_Stop = 0, kEdsRecord_Start = 4 };
/* kEdsPropID_BatteryLevel when running on an AC adapter. */
#define kEdsBatteryLevel_AC 0xFFFFFFFFu

/* ---- Error codes -------------------------------------------------------- */

#define EDS_ERR_OK 0x00000000u
#define EDS_ERR_UNIMPLEMENTED 0x00000001u
#define EDS_ERR_INTERNAL_ERROR 0x00000002u
#define EDS_ERR_MEM_ALLOC_FAILED 0x00000003u
#define EDS_ERR_MEM_FREE_FAILED 0x00000004u
/* A stop that was asked for, for example through the cancel flag of the progress callback, and so
   usually not to be reported as a fault. */
#define EDS_ERR_OPERATION_CANCELLED 0x00000005u
#define EDS_ERR_INCOMPATIBLE_VERSION 0x00000006u
#define EDS_ERR_NOT_SUPPORTED 0x00000007u
#define EDS_ERR_UNEXPECTED_EXCEPTION 0x00000008u
#define EDS_ERR_PROTECTION_VIOLATION 0x00000009u
#define EDS_ERR_MISSING_SUBCOMPONENT 0x0000000Au
#define EDS_ERR_SELECTION_UNAVAILABLE 0x0000000Bu
#define EDS_ERR_FILE_IO_ERROR 0x00000020u
#define EDS_ERR_FILE_TOO_MANY_OPEN 0x00000021u
#define EDS_ERR_FILE_NOT_FOUND 0x00000022u
#define EDS_ERR_FILE_OPEN_ERROR 0x00000023u
#define EDS_ERR_FILE_CLOSE_ERROR 0x00000024u
#define EDS_ERR_FILE_SEEK_ERROR 0x00000025u
#define EDS_ERR_FILE_TELL_ERROR 0x00000026u
#define EDS_ERR_FILE_READ_ERROR 0x00000027u
#define EDS_ERR_FILE_WRITE_ERROR 0x00000028u
#define EDS_ERR_FILE_PERMISSION_ERROR 0x00000029u
#define EDS_ERR_FILE_DISK_FULL_ERROR 0x0000002Au
#define EDS_ERR_FILE_ALREADY_EXISTS 0x0000002Bu
#define EDS_ERR_FILE_FORMAT_UNRECOGNIZED 0x0000002Cu
#define EDS_ERR_FILE_DATA_CORRUPT 0x0000002Du
#define EDS_ERR_FILE_NAMING_NA 0x0000002Eu
#define EDS_ERR_DIR_NOT_FOUND 0x00000040u
#define EDS_ERR_DIR_IO_ERROR 0x00000041u
#define EDS_ERR_DIR_ENTRY_NOT_FOUND 0x00000042u
#define EDS_ERR_DIR_ENTRY_EXISTS 0x00000043u
#define EDS_ERR_DIR_NOT_EMPTY 0x00000044u
#define EDS_ERR_PROPERTIES_UNAVAILABLE 0x00000050u
#define EDS_ERR_PROPERTIES_MISMATCH 0x00000051u
#define EDS_ERR_PROPERTIES_NOT_LOADED 0x00000053u
#define EDS_ERR_INVALID_PARAMETER 0x00000060u
#define EDS_ERR_INVALID_HANDLE 0x00000061u
#define EDS_ERR_INVALID_POINTER 0x00000062u
#define EDS_ERR_INVALID_INDEX 0x00000063u
#define EDS_ERR_INVALID_LENGTH 0x00000064u
#define EDS_ERR_INVALID_FN_POINTER 0x00000065u
#define EDS_ERR_INVALID_SORT_FN 0x00000066u
#define EDS_ERR_DEVICE_NOT_FOUND 0x00000080u
/* Busy has two codes, this one and EDS_ERR_PTP_DEVICE_BUSY, so a retry rule has to test for both. */
#define EDS_ERR_DEVICE_BUSY 0x00000081u
#define EDS_ERR_DEVICE_INVALID 0x00000082u
#define EDS_ERR_DEVICE_EMERGENCY 0x00000083u
#define EDS_ERR_DEVICE_MEMORY_FULL 0x00000084u
#define EDS_ERR_DEVICE_INTERNAL_ERROR 0x00000085u
#define EDS_ERR_DEVICE_INVALID_PARAMETER 0x00000086u
#define EDS_ERR_DEVICE_NO_DISK 0x00000087u
#define EDS_ERR_DEVICE_DISK_ERROR 0x00000088u
#define EDS_ERR_DEVICE_CF_GATE_CHANGED 0x00000089u
#define EDS_ERR_DEVICE_DIAL_CHANGED 0x0000008Au
#define EDS_ERR_DEVICE_NOT_INSTALLED 0x0000008Bu
#define EDS_ERR_DEVICE_STAY_AWAKE 0x0000008Cu
#define EDS_ERR_DEVICE_NOT_RELEASED 0x0000008Du
#define EDS_ERR_STREAM_IO_ERROR 0x000000A0u
#define EDS_ERR_STREAM_NOT_OPEN 0x000000A1u
#define EDS_ERR_STREAM_ALREADY_OPEN 0x000000A2u
#define EDS_ERR_STREAM_OPEN_ERROR 0x000000A3u
#define EDS_ERR_STREAM_CLOSE_ERROR 0x000000A4u
#define EDS_ERR_STREAM_SEEK_ERROR 0x000000A5u
#define EDS_ERR_STREAM_TELL_ERROR 0x000000A6u
#define EDS_ERR_STREAM_READ_ERROR 0x000000A7u
#define EDS_ERR_STREAM_WRITE_ERROR 0x000000A8u
#define EDS_ERR_STREAM_PERMISSION_ERROR 0x000000A9u
#define EDS_ERR_STREAM_COULDNT_BEGIN_THREAD 0x000000AAu
#define EDS_ERR_STREAM_BAD_OPTIONS 0x000000ABu
#define EDS_ERR_STREAM_END_OF_STREAM 0x000000ACu
#define EDS_ERR_COMM_PORT_IS_IN_USE 0x000000C0u
#define EDS_ERR_COMM_DISCONNECTED 0x000000C1u
#define EDS_ERR_COMM_DEVICE_INCOMPATIBLE 0x000000C2u
#define EDS_ERR_COMM_BUFFER_FULL 0x000000C3u
#define EDS_ERR_COMM_USB_BUS_ERR 0x000000C4u
#define EDS_ERR_USB_DEVICE_LOCK_ERROR 0x000000D0u
#define EDS_ERR_USB_DEVICE_UNLOCK_ERROR 0x000000D1u
#define EDS_ERR_STI_UNKNOWN_ERROR 0x000000E0u
#define EDS_ERR_STI_INTERNAL_ERROR 0x000000E1u
#define EDS_ERR_STI_DEVICE_CREATE_ERROR 0x000000E2u
#define EDS_ERR_STI_DEVICE_RELEASE_ERROR 0x000000E3u
#define EDS_ERR_DEVICE_NOT_LAUNCHED 0x000000E4u
#define EDS_ERR_ENUM_NA 0x000000F0u
#define EDS_ERR_INVALID_FN_CALL 0x000000F1u
#define EDS_ERR_HANDLE_NOT_FOUND 0x000000F2u
#define EDS_ERR_INVALID_ID 0x000000F3u
#define EDS_ERR_WAIT_TIMEOUT_ERROR 0x000000F4u
/* A bound and not an error of its own: the generic codes lie below it, the highest being 0xF4. */
#define EDS_ERR_LAST_GENERIC_ERROR_PLUS_ONE 0x000000F5u
/* From here to 0x2021 the codes are in the range of PTP response codes. The numbering has gaps, so
   a number within the range need not have a name. */
#define EDS_ERR_SESSION_NOT_OPEN 0x00002003u
#define EDS_ERR_INVALID_TRANSACTIONID 0x00002004u
#define EDS_ERR_INCOMPLETE_TRANSFER 0x00002007u
#define EDS_ERR_INVALID_STRAGEID 0x00002008u
#define EDS_ERR_DEVICEPROP_NOT_SUPPORTED 0x0000200Au
#define EDS_ERR_INVALID_OBJECTFORMATCODE 0x0000200Bu
#define EDS_ERR_SELF_TEST_FAILED 0x00002011u
#define EDS_ERR_PARTIAL_DELETION 0x00002012u
#define EDS_ERR_SPECIFICATION_BY_FORMAT_UNSUPPORTED 0x00002014u
#define EDS_ERR_NO_VALID_OBJECTINFO 0x00002015u
#define EDS_ERR_INVALID_CODE_FORMAT 0x00002016u
#define EDS_ERR_UNKNOWN_VENDOR_CODE 0x00002017u
#define EDS_ERR_CAPTURE_ALREADY_TERMINATED 0x00002018u
#define EDS_ERR_PTP_DEVICE_BUSY 0x00002019u
#define EDS_ERR_INVALID_PARENTOBJECT 0x0000201Au
#define EDS_ERR_INVALID_DEVICEPROP_FORMAT 0x0000201Bu
#define EDS_ERR_INVALID_DEVICEPROP_VALUE 0x0000201Cu
#define EDS_ERR_SESSION_ALREADY_OPEN 0x0000201Eu
#define EDS_ERR_TRANSACTION_CANCELLED 0x0000201Fu
#define EDS_ERR_SPECIFICATION_OF_DESTINATION_UNSUPPORTED 0x00002020u
#define EDS_ERR_NOT_CAMERA_SUPPORT_SDK_VERSION 0x00002021u
/* The reasons for a refused picture run without a gap from 0x8D01 to 0x8D0F, so one range test
   recognises the whole group. */
#define EDS_ERR_TAKE_PICTURE_AF_NG 0x00008D01u
#define EDS_ERR_TAKE_PICTURE_RESERVED 0x00008D02u
#define EDS_ERR_TAKE_PICTURE_MIRROR_UP_NG 0x00008D03u
#define EDS_ERR_TAKE_PICTURE_SENSOR_CLEANING_NG 0x00008D04u
#define EDS_ERR_TAKE_PICTURE_SILENCE_NG 0x00008D05u
#define EDS_ERR_TAKE_PICTURE_NO_CARD_NG 0x00008D06u
#define EDS_ERR_TAKE_PICTURE_CARD_NG 0x00008D07u
#define EDS_ERR_TAKE_PICTURE_CARD_PROTECT_NG 0x00008D08u
#define EDS_ERR_TAKE_PICTURE_MOVIE_CROP_NG 0x00008D09u
#define EDS_ERR_TAKE_PICTURE_STROBO_CHARGE_NG 0x00008D0Au
#define EDS_ERR_TAKE_PICTURE_NO_LENS_NG 0x00008D0Bu
#define EDS_ERR_TAKE_PICTURE_SPECIAL_MOVIE_MODE_NG 0x00008D0Cu
#define EDS_ERR_TAKE_PICTURE_LV_REL_PROHIBIT_MODE_NG 0x00008D0Du
#define EDS_ERR_TAKE_PICTURE_MOVIE_MODE_NG 0x00008D0Eu
#define EDS_ERR_TAKE_PICTURE_RETRUCTED_LENS_NG 0x00008D0Fu
#define EDS_ERR_UNKNOWN_COMMAND 0x0000A001u
#define EDS_ERR_OPERATION_REFUSED 0x0000A005u
#define EDS_ERR_LENS_COVER_CLOSE 0x0000A006u
#define EDS_ERR_LOW_BATTERY 0x0000A101u
#define EDS_ERR_OBJECT_NOTREADY 0x0000A102u
#define EDS_ERR_CANNOT_MAKE_OBJECT 0x0000A104u
#define EDS_ERR_MEMORYSTATUS_NOTREADY 0x0000A106u

/* ---- Layout checks ------------------------------------------------------ */

#ifdef __cplusplus
#define EDS_LAYOUT_ASSERT(cond, msg) static_assert(cond, msg)
#else
/* C spells the check _Static_assert, and the header also has to compile as C. The macro is
   undefined again below so that it does not leak into the including file. */
#define EDS_LAYOUT_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

EDS_LAYOUT_ASSERT(sizeof(EdsRef) == sizeof(uintptr_t), "EdsRef is pointer-sized");
EDS_LAYOUT_ASSERT(offsetof(EdsPoint, x) == 0 && offsetof(EdsPoint, y) == 4 && sizeof(EdsPoint) == 8,
                  "EdsPoint layout");
EDS_LAYOUT_ASSERT(offsetof(EdsSize, width) == 0 && offsetof(EdsSize, height) == 4 && sizeof(EdsSize) == 8,
                  "EdsSize layout");
EDS_LAYOUT_ASSERT(offsetof(EdsRect, point) == 0 && offsetof(EdsRect, size) == 8 && sizeof(EdsRect) == 16,
                  "EdsRect layout");
/* This structure crosses the call by value, so its size also decides how the argument is passed;
   both sides must agree on the 12 bytes. */
EDS_LAYOUT_ASSERT(offsetof(EdsCapacity, numberOfFreeClusters) == 0 &&
                      offsetof(EdsCapacity, bytesPerSector) == 4 && offsetof(EdsCapacity, reset) == 8 &&
                      sizeof(EdsCapacity) == 12,
                  "EdsCapacity layout");
EDS_LAYOUT_ASSERT(offsetof(EdsDeviceInfo, szPortName) == 0 &&
                      offsetof(EdsDeviceInfo, szDeviceDescription) == 256 &&
                      offsetof(EdsDeviceInfo, deviceSubType) == 512 &&
                      offsetof(EdsDeviceInfo, reserved) == 516 && sizeof(EdsDeviceInfo) == 520,
                  "EdsDeviceInfo layout");
EDS_LAYOUT_ASSERT(offsetof(EdsVolumeInfo, storageType) == 0 && offsetof(EdsVolumeInfo, access) == 4 &&
                      offsetof(EdsVolumeInfo, maxCapacity) == 8 &&
                      offsetof(EdsVolumeInfo, freeSpaceInBytes) == 16 &&
                      offsetof(EdsVolumeInfo, szVolumeLabel) == 24 && sizeof(EdsVolumeInfo) == 280,
                  "EdsVolumeInfo layout");
/* A mismatch stops the build, which is better than reading shifted fields at run time. A new or
   resized field needs all the offsets after it worked out again. */
EDS_LAYOUT_ASSERT(offsetof(EdsDirectoryItemInfo, size) == 0 &&
                      offsetof(EdsDirectoryItemInfo, isFolder) == 8 &&
                      offsetof(EdsDirectoryItemInfo, groupID) == 12 &&
                      offsetof(EdsDirectoryItemInfo, option) == 16 &&
                      offsetof(EdsDirectoryItemInfo, szFileName) == 20 &&
                      offsetof(EdsDirectoryItemInfo, format) == 276 &&
                      offsetof(EdsDirectoryItemInfo, dateTime) == 280 && sizeof(EdsDirectoryItemInfo) == 288,
                  "EdsDirectoryItemInfo layout");
EDS_LAYOUT_ASSERT(offsetof(EdsPropertyDesc, form) == 0 && offsetof(EdsPropertyDesc, access) == 4 &&
                      offsetof(EdsPropertyDesc, numElements) == 8 &&
                      offsetof(EdsPropertyDesc, propDesc) == 12 && sizeof(EdsPropertyDesc) == 524,
                  "EdsPropertyDesc layout");

#undef EDS_LAYOUT_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* LUMIQ_SDK_EDSDK_H */
