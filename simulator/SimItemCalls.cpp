// Entry points: volumes, directory items, downloads and file streams.
#include "simulator/Simulator.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "simulator/SimCallFrame.hpp"
#include "simulator/SimState.hpp"

namespace Lumiq::Sim {
namespace {

// After EdsDownloadComplete or EdsDownloadCancel: the cursor back at the start, a
// transfer-only item finished.
void EndTransfer(SimFile& file) {
    file.cursor = 0;
    file.awaitingTransfer = false;
    if (file.card < 0) {
        file.finished = true;
    }
}

// The start of a call on a file item: the file behind `item` (else EDS_ERR_INVALID_HANDLE),
// then the fault step holding it. Gives the answer when the call ends here; sets `file`
// otherwise.
std::optional<std::uint32_t> EnterFileCall(SimCallFrame& call, EdsRef item, std::shared_ptr<SimFile>& file) {
    SimObject* object = call.Find(item);
    if (object == nullptr || object->kind != SimObjectKind::File) {
        return EDS_ERR_INVALID_HANDLE;
    }
    file = object->file;
    return call.FaultStep({.camera = object->camera, .item = file->number}, {{item, &object}});
}

// ---- steps of Download ----

// Writes `size` bytes from the file's cursor to the stream in pieces, noting the percentages the
// progress callback will see. EDS_ERR_OK, or the error of a write that failed.
EdsError WritePieces(SimFile& file, SimObject& stream, std::uint64_t size,
                     std::vector<std::uint32_t>& percents) {
    const std::uint64_t total = file.content.Size();
    const bool progress = stream.progress != nullptr;
    const std::uint64_t piece = std::clamp<std::uint64_t>(total / 100, 4096, 1 << 20);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(piece, size)));
    std::uint64_t done = 0;
    std::uint32_t lastPercent = total == 0 ? 100 : static_cast<std::uint32_t>(file.cursor * 100 / total);
    while (done < size) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece, size - done));
        file.content.Read(file.cursor, buffer.data(), n);
        std::size_t written = 0;
        while (written < n) {
            const auto w = ::pwrite(stream.fd, buffer.data() + written, n - written,
                                    static_cast<off_t>(stream.position + written));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno == ENOSPC ? EDS_ERR_FILE_DISK_FULL_ERROR : EDS_ERR_STREAM_WRITE_ERROR;
            }
            written += static_cast<std::size_t>(w);
        }
        stream.position += n;
        file.cursor += n;
        done += n;
        const auto percent = static_cast<std::uint32_t>(file.cursor * 100 / total);
        if (progress && percent > lastPercent) {
            percents.push_back(percent);
            lastPercent = percent;
        }
    }
    if (progress && percents.empty()) {
        percents.push_back(lastPercent);
    }
    return EDS_ERR_OK;
}

// Calls the stream's progress callback with each percentage until it asks to cancel, then logs
// the calls: EDS_ERR_OPERATION_CANCELLED when it asked.
EdsError ReportProgress(SimCallFrame& call, const SimObject& stream,
                        const std::vector<std::uint32_t>& percents) {
    auto& state = call.State();
    auto fn = stream.progress;
    auto ctx = stream.progressContext;
    std::vector<std::uint32_t> results;
    bool cancelled = false;
    call.RunCallbacks([&] {
        for (auto percent : percents) {
            std::int32_t cancel = 0;
            results.push_back(fn(percent, ctx, &cancel));
            if (cancel != 0) {
                cancelled = true;
                break;
            }
        }
    });
    for (std::size_t i = 0; i < results.size(); ++i) {
        state.log.Callback(state.clock.NowMs(), "progress", {{"percent", percents[i]}}, results[i]);
    }
    return cancelled ? EDS_ERR_OPERATION_CANCELLED : EDS_ERR_OK;
}

}  // namespace

// ---- volumes and items ----------------------------------------------------------

EdsError Simulator::GetVolumeInfo(EdsRef volume, EdsVolumeInfo* out) {
    SimCallFrame call(*state_, "EdsGetVolumeInfo", {{"ref", HandleValue(volume)}});
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    std::memset(out, 0, sizeof(*out));
    SimObject* object = nullptr;
    SimCamera* camera = nullptr;
    if (auto answer = call.EnterObjectCall(volume, {SimObjectKind::Volume}, {}, SimCameraRule::SessionOpen,
                                           object, camera)) {
        return call.Done(*answer);
    }
    auto& cam = *camera;
    const auto& card = cam.cards[object->card];
    if (!card.config.present) {
        out->storageType = kEdsStorageType_Non;
        out->access = kEdsAccess_Error;
        return call.Done(EDS_ERR_OK);
    }
    out->storageType = card.config.storageType;
    out->access = card.config.access;
    out->maxCapacity = card.config.capacityKiB;
    out->freeSpaceInBytes = card.freeKiB;
    CopyName(out->szVolumeLabel, card.config.label);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::FormatVolume(EdsRef volume) {
    SimCallFrame call(*state_, "EdsFormatVolume", {{"ref", HandleValue(volume)}});
    auto& state = call.State();
    SimObject* object = nullptr;
    SimCamera* camera = nullptr;
    if (auto answer = call.EnterObjectCall(volume, {SimObjectKind::Volume}, {}, SimCameraRule::SessionOpen,
                                           object, camera)) {
        return call.Done(*answer);
    }
    auto& cam = *camera;
    auto& card = cam.cards[object->card];
    if (!card.config.present) {
        return call.Done(EDS_ERR_DEVICE_NO_DISK);
    }
    if (card.config.access != kEdsAccess_Write && card.config.access != kEdsAccess_ReadWrite) {
        return call.Done(EDS_ERR_FILE_PERMISSION_ERROR);
    }
    std::function<void(SimFolder&)> markRemoved = [&](SimFolder& f) {
        for (auto& file : f.files) {
            file->removed = true;
        }
        for (auto& sub : f.folders) {
            markRemoved(*sub);
        }
    };
    markRemoved(*card.root);
    card.root = std::make_shared<SimFolder>();
    SimWorld::PictureFolder(card);
    card.freeKiB = card.config.capacityKiB;
    state.QueueVolumeEvent(cam.index, kEdsObjectEvent_VolumeInfoChanged, object->card);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::GetDirectoryItemInfo(EdsRef item, EdsDirectoryItemInfo* out) {
    SimCallFrame call(*state_, "EdsGetDirectoryItemInfo", {{"ref", HandleValue(item)}});
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    std::memset(out, 0, sizeof(*out));
    SimObject* object = nullptr;
    SimCamera* camera = nullptr;
    if (auto answer = call.EnterObjectCall(item, {SimObjectKind::File, SimObjectKind::Folder}, {},
                                           SimCameraRule::SessionOpen, object, camera)) {
        return call.Done(*answer);
    }
    if (object->kind == SimObjectKind::Folder) {
        out->isFolder = 1;
        CopyName(out->szFileName, object->folder->name);
        return call.Done(EDS_ERR_OK);
    }
    out->size = object->file->content.Size();
    out->isFolder = 0;
    CopyName(out->szFileName, object->file->name);
    out->dateTime = object->file->dateTime;
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::DeleteDirectoryItem(EdsRef item) {
    SimCallFrame call(*state_, "EdsDeleteDirectoryItem", {{"ref", HandleValue(item)}});
    auto& state = call.State();
    SimObject* object = nullptr;
    SimCamera* camera = nullptr;
    if (auto answer = call.EnterObjectCall(item, {SimObjectKind::File, SimObjectKind::Folder}, {},
                                           SimCameraRule::SessionOpen, object, camera)) {
        return call.Done(*answer);
    }
    auto& cam = *camera;
    if (object->kind == SimObjectKind::Folder) {
        return call.Done(EDS_ERR_NOT_SUPPORTED);
    }
    auto file = object->file;
    if (file->card < 0 || file->removed) {
        return call.Done(EDS_ERR_FILE_NOT_FOUND);
    }
    auto& card = cam.cards[file->card];
    if (card.config.access != kEdsAccess_Write && card.config.access != kEdsAccess_ReadWrite) {
        return call.Done(EDS_ERR_FILE_PERMISSION_ERROR);
    }
    state.RemoveFromFolder(*card.root, file.get());
    file->removed = true;
    card.freeKiB = std::min(card.config.capacityKiB, card.freeKiB + (file->content.Size() + 1023) / 1024);
    state.QueueFileEvent(cam.index, kEdsObjectEvent_DirItemRemoved, file, 0);
    return call.Done(EDS_ERR_OK);
}

// ---- downloads ------------------------------------------------------------------

EdsError Simulator::Download(EdsRef item, std::uint64_t size, EdsRef stream) {
    SimCallFrame call(*state_, "EdsDownload",
                      {{"ref", HandleValue(item)}, {"size", size}, {"stream", HandleValue(stream)}});
    auto& state = call.State();
    auto* object = call.Find(item);
    auto* streamObject = call.Find(stream);
    if (object == nullptr || object->kind != SimObjectKind::File || streamObject == nullptr ||
        streamObject->kind != SimObjectKind::Stream) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    auto file = object->file;
    if (auto answer = call.FaultStep({.camera = object->camera, .item = file->number},
                                     {{item, &object}, {stream, &streamObject}})) {
        return call.Done(*answer);
    }
    auto& cam = state.Camera(file->camera);
    if (auto refusal = SimState::RequireCamera(cam)) {
        return call.Done(refusal);
    }
    if (file->removed) {
        return call.Done(EDS_ERR_FILE_NOT_FOUND);
    }
    if (file->finished) {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    const std::uint64_t total = file->content.Size();
    if (size > total - file->cursor) {
        return call.Done(EDS_ERR_INVALID_LENGTH);
    }
    std::vector<std::uint32_t> percents;
    if (auto failed = WritePieces(*file, *streamObject, size, percents)) {
        return call.Done(failed);
    }
    if (streamObject->progress != nullptr) {
        return call.Done(ReportProgress(call, *streamObject, percents));
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::DownloadCancel(EdsRef item) {
    SimCallFrame call(*state_, "EdsDownloadCancel", {{"ref", HandleValue(item)}});
    std::shared_ptr<SimFile> file;
    if (auto answer = EnterFileCall(call, item, file)) {
        return call.Done(*answer);
    }
    EndTransfer(*file);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::DownloadComplete(EdsRef item) {
    SimCallFrame call(*state_, "EdsDownloadComplete", {{"ref", HandleValue(item)}});
    std::shared_ptr<SimFile> file;
    if (auto answer = EnterFileCall(call, item, file)) {
        return call.Done(*answer);
    }
    if (auto refusal = SimState::RequireCamera(call.State().Camera(file->camera), SimCameraRule::Plugged)) {
        return call.Done(refusal);
    }
    if (file->cursor != file->content.Size()) {
        return call.Done(EDS_ERR_INCOMPLETE_TRANSFER);
    }
    EndTransfer(*file);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::CreateFileStream(const char* path, std::uint32_t disposition, std::uint32_t access,
                                     EdsRef* outStream) {
    SimCallFrame call(*state_, "EdsCreateFileStream", {{"disposition", disposition}, {"access", access}});
    auto& state = call.State();
    if (outStream == nullptr || path == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outStream = nullptr;
    if (auto answer = call.FaultStep({})) {
        return call.Done(*answer);
    }
    if (disposition != kEdsFileCreateDisposition_CreateAlways || access != kEdsAccess_ReadWrite) {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return call.Done(errno == EACCES || errno == EPERM ? EDS_ERR_FILE_PERMISSION_ERROR
                                                           : EDS_ERR_FILE_OPEN_ERROR);
    }
    SimObject streamObject;
    streamObject.kind = SimObjectKind::Stream;
    streamObject.fd = fd;
    streamObject.path = path;
    *outStream = reinterpret_cast<EdsRef>(state.handles.Add(std::move(streamObject), nullptr));
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::Seek(EdsRef stream, std::int64_t offset, std::uint32_t origin) {
    SimCallFrame call(*state_, "EdsSeek",
                      {{"ref", HandleValue(stream)}, {"offset", static_cast<std::uint64_t>(offset)}});
    auto* streamObject = call.Find(stream);
    if (streamObject == nullptr || streamObject->kind != SimObjectKind::Stream) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    if (auto answer = call.FaultStep({}, {{stream, &streamObject}})) {
        return call.Done(*answer);
    }
    if (origin != kEdsSeek_Begin || offset < 0) {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    streamObject->position = static_cast<std::uint64_t>(offset);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::SetProgressCallback(EdsRef ref, EdsProgressCallback fn, std::uint32_t option,
                                        void* context) {
    SimCallFrame call(*state_, "EdsSetProgressCallback", {{"ref", HandleValue(ref)}, {"option", option}});
    auto* streamObject = call.Find(ref);
    if (streamObject == nullptr || streamObject->kind != SimObjectKind::Stream) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    if (auto answer = call.FaultStep({}, {{ref, &streamObject}})) {
        return call.Done(*answer);
    }
    if (fn != nullptr && option == kEdsProgressOption_Periodically) {
        streamObject->progress = fn;
        streamObject->progressContext = context;
    } else if (fn == nullptr || option == kEdsProgressOption_NoReport) {
        streamObject->progress = nullptr;
        streamObject->progressContext = nullptr;
    } else {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    return call.Done(EDS_ERR_OK);
}

}  // namespace Lumiq::Sim
