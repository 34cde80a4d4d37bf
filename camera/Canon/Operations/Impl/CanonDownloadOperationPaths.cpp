// The naming half of CanonDownloadOperation: where a camera file goes, and how the camera's next-image
// settings advance with it.
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "base/text/AsciiWhiteSpace.hpp"
#include "camera/Canon/Operations/Impl/CanonDownloadOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "edsdk/EDSDK.h"
#include "protocol/abstraction/enum/NextImageStateType.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using NextImageStateType = LumiqServerApi::Abstraction::Enum::NextImageStateType;
using State::CameraListItem;
using State::CameraListItemExtensions;

namespace {

// A name with no slash comes back whole. "DCIM/100/IMG_0001.CR2" gives "IMG_0001.CR2", and a name
// ending in a slash gives an empty string, which IsUsableFileName then rejects.
std::string LastPathComponent(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Expects a name already cut by LastPathComponent, since it does not look for slashes. "." and
// ".." name directories, not files, and an embedded NUL would end the path early once it reaches a
// C file call.
bool IsUsableFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

// The default branch also covers values outside the enum, so TryPreparePaths throws for an unknown
// state before it asks for a name.
const char* StateName(NextImageStateType state) {
    switch (state) {
        case NextImageStateType::FastShot:
            return "FastShot";
        case NextImageStateType::Movie:
            return "Movie";
        case NextImageStateType::WaitForDownload:
            return "WaitForDownload";
        default:
            return "Empty";
    }
}

// What the critical section decided; logged after the item's mutex is released.
struct Choice {
    // The state before ChooseTarget advanced it. Logging and error texts need this copy because
    // the live setting may already be Empty.
    NextImageStateType StateRead = NextImageStateType::Empty;
    std::string NextImageFile;
    bool Failed = false;
    bool LastFile = false;
    // These two counts are filled only when LastFile is set, and FileCount is the value before
    // this file was added.
    std::int32_t FileCount = 0;
    std::int32_t ExpectedFileCount = 0;
    bool IsMovie = false;
    std::string Directory;
    std::string FileName;
    // Set only for a state the switch does not handle; the exception is thrown later, outside the
    // critical section.
    std::optional<std::int32_t> UnknownState;
};

// The critical section: reads the next-image settings, advances them for one file and notes the choice.
void ChooseTarget(CameraListItem::NextImageSettings& next, const std::string& cameraFileName,
                  const CanonDownloadOperation::StemAndExtension& split, const std::string& defaultDirectory,
                  const std::string& unhandledDirectory, Choice& choice) {
    choice.StateRead = next.NextImageState;
    choice.NextImageFile = next.NextImageFile;
    choice.Directory = next.NextImagePath.empty() ? defaultDirectory : next.NextImagePath;
    choice.FileName = cameraFileName;
    const bool fileBlank = Lumiq::Text::IsAsciiBlank(next.NextImageFile);
    // Ends the take by setting the state to Empty, so the next camera file counts as unhandled. It
    // must run before FileCount is incremented, because the + 1 stands for the current file: with
    // ExpectedFileCount 2, FileCount 0 gives 1 >= 2 and continues, while FileCount 1 gives 2 >= 2
    // and ends. An expected count of 0 or 1 ends it at the first file.
    const auto lastFileCheck = [&] {
        if (next.FileCount + 1 >= next.ExpectedFileCount) {
            next.NextImageState = NextImageStateType::Empty;
            choice.LastFile = true;
            choice.FileCount = next.FileCount;
            choice.ExpectedFileCount = next.ExpectedFileCount;
        }
    };
    switch (choice.StateRead) {
        case NextImageStateType::Empty:
            // Nobody asked for this file, so it keeps its camera name, NextImagePath is ignored
            // and no setting changes.
            choice.Directory =
                Lumiq::Text::IsAsciiBlank(next.UnhandledDirPath) ? unhandledDirectory : next.UnhandledDirPath;
            break;
        case NextImageStateType::FastShot:
            lastFileCheck();
            // A failure leaves both counters as they were, but the state stays Empty if
            // lastFileCheck has just ended the take.
            if (!split.Extension) {
                choice.Failed = true;
                break;
            }
            // The counter is used before it is incremented. With NextImageCnt 3, IMG_0001.CR2
            // becomes "pose_3.CR2" when NextImageFile is "pose", and "IMG_0001_3.CR2" when it is
            // blank.
            choice.FileName = (fileBlank ? split.Stem : next.NextImageFile) + "_" +
                              std::to_string(next.NextImageCnt) + *split.Extension;
            ++next.NextImageCnt;
            ++next.FileCount;
            break;
        case NextImageStateType::Movie:
            // A movie take covers one file, so the state is reset without consulting the counts,
            // and also when the name turns out to have no extension.
            next.NextImageState = NextImageStateType::Empty;
            choice.IsMovie = true;
            // The extension is needed only to build a new name; with a blank NextImageFile the
            // camera name is kept, even without one.
            if (!fileBlank) {
                if (!split.Extension) {
                    choice.Failed = true;
                    break;
                }
                choice.FileName = next.NextImageFile + *split.Extension;
            }
            break;
        case NextImageStateType::WaitForDownload:
            lastFileCheck();
            if (!fileBlank) {
                if (!split.Extension) {
                    choice.Failed = true;
                    break;
                }
                // No counter goes into the name, so files of one take are told apart by extension:
                // with "pose", IMG_0001.CR2 and IMG_0001.JPG become pose.CR2 and pose.JPG.
                choice.FileName = next.NextImageFile + *split.Extension;
            }
            ++next.FileCount;
            break;
        default:
            choice.UnknownState = static_cast<std::int32_t>(choice.StateRead);
            break;
    }
}

}  // namespace

// FullPath is built from the members, not from the moved-from parameters. This relies on
// DirectoryPath and FileName being declared before FullPath, as members are initialized in
// declaration order.
CanonDownloadOperation::DownloadFileInfo::DownloadFileInfo(bool isMovieDownload, std::string directoryPath,
                                                           std::string fileName)
    : IsMovieDownload(isMovieDownload),
      DirectoryPath(std::move(directoryPath)),
      FileName(std::move(fileName)),
      FullPath((std::filesystem::path(DirectoryPath) / FileName).string()) {}

// Splits at the last dot and keeps the dot in the extension, so callers can append it directly:
// "a.b.CR2" gives "a.b" and ".CR2". A trailing dot counts as an extension of ".", while ".CR2"
// alone is all stem.
CanonDownloadOperation::StemAndExtension CanonDownloadOperation::GetStemAndExtension(
    const std::string& name) {
    if (Lumiq::Text::IsAsciiBlank(name)) {
        return {};
    }
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        return {name, std::nullopt};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// Works in three stages: check and split the camera name, choose the target under the item's lock,
// then log, report failures and create the directory with the lock released. A rejected name
// returns before any setting is touched.
std::variant<CanonDownloadOperation::DownloadFileInfo, CanonOperationResult<>>
CanonDownloadOperation::TryPreparePaths(const Results::DirItemInfo& info, CameraListItem& camera) const {
    const std::string cameraId = CameraListItemExtensions::GetId(camera);
    const std::string cameraFileName = LastPathComponent(info.Name());
    if (!IsUsableFileName(cameraFileName)) {
        logger_.Error("Unusable camera file name:{CameraFileName} CamId:'{CamId}'", info.Name(), cameraId);
        return CanonOperationResult<>::CreateFailed(
            "TryPreparePaths() Error: Unusable camera file name " + info.Name(), EDS_ERR_INTERNAL_ERROR);
    }
    const StemAndExtension split = GetStemAndExtension(cameraFileName);
    // Service 1 and camera 2 give "cam_1_2". The path is relative, so it resolves against the
    // process's working directory.
    const std::string defaultDirectory =
        "cam_" + std::to_string(camera.ServiceId()) + "_" + std::to_string(camera.CameraId());
    const std::string unhandledDirectory =
        "cam_unhandled_" + std::to_string(camera.ServiceId()) + "_" + std::to_string(camera.CameraId());

    Choice choice;
    // Reading and advancing happen in one call, so two files arriving together cannot take the
    // same counter value. The callback only fills choice; whatever logs, throws or touches the
    // disk waits until it returns.
    camera.UpdateNextImage([&](CameraListItem::NextImageSettings& next) {
        ChooseTarget(next, cameraFileName, split, defaultDirectory, unhandledDirectory, choice);
    });

    if (choice.UnknownState) {
        throw std::logic_error("Unsupported NextImageStateType: " + std::to_string(*choice.UnknownState) +
                               " on camera " + cameraId);
    }
    if (choice.StateRead == NextImageStateType::Empty) {
        logger_.Information(
            "Unhandled object DeviceInfo_[CamId].NextImageState:{NextImageState} CamId:{CamId} "
            "cameraFileName:{CameraFileName}",
            std::string(StateName(choice.StateRead)), cameraId, cameraFileName);
    }
    if (choice.LastFile) {
        logger_.Information("Last expected file FileCount:{FileCount} ExpectedFileCount:{ExpectedFileCount}",
                            choice.FileCount, choice.ExpectedFileCount);
    }
    if (choice.Failed) {
        const std::string stateName = StateName(choice.StateRead);
        logger_.Error(
            "Unsupported cameraFileName:{CameraFileName} NextImageFile:{NextImageFile} CamId:'{CamId}' "
            "NextImageStateType:{NextImageStateType}",
            cameraFileName, choice.NextImageFile, cameraId, stateName);
        return CanonOperationResult<>::CreateFailed(
            "TryPreparePaths() Error: Unsupported filename format for " + stateName, EDS_ERR_INTERNAL_ERROR);
    }

    DownloadFileInfo target(choice.IsMovie, choice.Directory, choice.FileName);
    logger_.Debug("full_path:{FullPath} full_path_part:{FullPathPart} full_path_progress:{FullPathProgress}",
                  target.FullPath, target.FullPathPart(), target.FullPathProgress());
    // The settings have already advanced here and are not rolled back if the directory cannot be
    // made. Both filesystem calls report errors by throwing, and the catch turns these into a
    // failed result.
    try {
        if (!std::filesystem::exists(target.DirectoryPath)) {
            std::filesystem::create_directories(target.DirectoryPath);
            logger_.Debug("Directory created: {Path} CamId:{CamId}", target.DirectoryPath, cameraId);
        }
    } catch (...) {
        logger_.Error(std::current_exception(), "Path not created path:{Path} CamId:{CamId}",
                      target.DirectoryPath, cameraId);
        return CanonOperationResult<>::CreateFailed(
            "TryPreparePaths Error: Failed to create directory: " + target.DirectoryPath,
            EDS_ERR_INTERNAL_ERROR);
    }
    return target;
}

}  // namespace Lumiqhost::Canon::Operations::Impl
