/*
 * Builds the simulated cameras, cards, folders and files from a scenario and makes the contents of
 * the files. Load copies each camera's model and settings, then fills its present cards through
 * AddScenarioFile, which creates the file, gives it content and finds its folder. The content
 * carries metadata with the camera, file number and seed, either in a filler header or as the
 * comment of a test picture. The file counter is shared by the cameras, so the order of creation
 * decides the numbers.
 */
#include "simulator/SimWorld.hpp"

#include <algorithm>
#include <ctime>
#include <sstream>

#include "base/json/JsonWriter.hpp"

namespace Lumiq::Sim {

void SimWorld::Load(SimScenario scenario) {
    scenario_ = std::move(scenario);
    cameras_.clear();
    for (std::size_t i = 0; i < scenario_.cameras.size(); ++i) {
        const auto& config = scenario_.cameras[i];
        SimCamera camera;
        camera.index = static_cast<int>(i);
        // The model name must be a key of the scenario's models; at() throws std::out_of_range
        // otherwise, with the world only partly loaded.
        camera.model = scenario_.models.at(config.model);
        camera.config = config;
        camera.plugged = config.plugged;
        // A copy for this camera, so changing a property does not touch the model or another
        // camera of the same model.
        camera.props = camera.model.properties;
        // The configured body id fills in only when the property exists and has no text of its
        // own.
        if (auto it = camera.props.find(kEdsPropID_BodyIDEx);
            it != camera.props.end() && it->second.text.empty()) {
            it->second.text = config.bodyId;
        }
        camera.zoomPos = camera.model.powerZoom.start;
        camera.zoomPosition = EdsPoint{camera.model.evf.zoomRect[0], camera.model.evf.zoomRect[1]};
        for (const auto& cardConfig : config.cards) {
            SimCard card;
            card.config = cardConfig;
            card.freeKiB = cardConfig.freeKiB;
            card.root = std::make_shared<SimFolder>();
            // A card that is not present keeps an empty root, but is still added below so the
            // indexes of later cards do not shift.
            if (cardConfig.present) {
                PictureFolder(card);
                for (const auto& fileConfig : cardConfig.files) {
                    // The card is appended after its files are made, so the current size of the
                    // list is the index it will get.
                    AddScenarioFile(camera, card, static_cast<int>(camera.cards.size()), fileConfig);
                }
                // Applied after the files, so an explicit number wins over the one derived from
                // their names, even if it is lower.
                if (cardConfig.nextNumber) {
                    card.nextNumber = *cardConfig.nextNumber;
                }
            }
            camera.cards.push_back(std::move(card));
        }
        cameras_.push_back(std::move(camera));
    }
    loaded_ = true;
}

// Walks the path from the root and creates the folders that are missing, so asking twice gives the
// same folder. Empty parts are skipped: "/DCIM//100SIMCM" equals "DCIM/100SIMCM", and an empty
// path gives the root.
std::shared_ptr<SimFolder> SimWorld::FolderAt(SimCard& card, const std::string& path) {
    auto folder = card.root;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) {
            continue;
        }
        auto it = std::find_if(folder->folders.begin(), folder->folders.end(),
                               [&](const auto& sub) { return sub->name == part; });
        if (it == folder->folders.end()) {
            folder->folders.push_back(std::make_shared<SimFolder>(SimFolder{part, {}, {}}));
            folder = folder->folders.back();
        } else {
            folder = *it;
        }
    }
    return folder;
}

std::shared_ptr<SimFolder> SimWorld::PictureFolder(SimCard& card) {
    return FolderAt(card, std::string("DCIM/") + kPictureFolder);
}

std::uint32_t SimWorld::PropertyValue(const SimCamera& camera, std::uint32_t id) {
    auto it = camera.props.find(id);
    // A missing property reads as 0 and cannot be told apart from one whose value is 0.
    return it == camera.props.end() ? 0 : it->second.value;
}

std::uint32_t SimWorld::FileTimeNow() {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

std::shared_ptr<SimFile> SimWorld::NewFile(const SimCamera& camera) {
    auto file = std::make_shared<SimFile>();
    // This number identifies the file's content and is separate from the number in its name, which
    // comes from the card.
    file->number = nextFileNumber_++;
    file->camera = camera.index;
    file->dateTime = FileTimeNow();
    return file;
}

void SimWorld::AddScenarioFile(SimCamera& camera, SimCard& card, int cardIndex,
                               const SimFileConfig& fileConfig) {
    auto file = NewFile(camera);
    file->name = fileConfig.name;
    file->card = cardIndex;
    if (fileConfig.bytes) {
        file->content = MakeFiller(camera, file->number, file->name, "SIMFILE", *fileConfig.bytes);
    } else {
        file->content = MakePicture(camera, file->number, file->name, camera.model.jpeg);
    }
    FolderAt(card, fileConfig.folder)->files.push_back(file);
    // New shots continue after the highest number found ("IMG_0041.JPG" gives 42).
    const std::string stem = fileConfig.name.substr(0, fileConfig.name.rfind('.'));
    // Finds the last character that is not a digit. In "IMG_0041" that is the underscore at index
    // 3, leaving "0041"; a stem made only of digits is taken whole.
    const auto digits = stem.find_last_not_of("0123456789");
    const std::string number = digits == std::string::npos ? stem : stem.substr(digits + 1);
    // Nine digits at most, so the value plus 1 fits in 32 bits: 999999999 gives 1000000000. Names
    // without trailing digits or with longer runs leave the counter alone.
    if (!number.empty() && number.size() <= 9) {
        // The maximum keeps the order of the files irrelevant: after 0041 has given 42, a file
        // numbered 0007 does not lower it.
        card.nextNumber = std::max(card.nextNumber, static_cast<std::uint32_t>(std::stoul(number)) + 1);
    }
}

std::string SimWorld::Metadata(const SimCamera& camera, std::uint64_t number, const std::string& name,
                               bool withSettings) const {
    Json::JsonWriter writer;
    writer.StartObject();
    writer.Key("camera");
    writer.Int64(camera.index);
    writer.Key("body_id");
    writer.String(camera.config.bodyId);
    writer.Key("shot");
    writer.UInt64(number);
    writer.Key("file");
    writer.String(name);
    // The exposure settings are read at the time of the call, so a picture records the values in
    // force when it was made. Filler files go without them.
    if (withSettings) {
        writer.Key("iso");
        writer.UInt64(PropertyValue(camera, kEdsPropID_ISOSpeed));
        writer.Key("tv");
        writer.UInt64(PropertyValue(camera, kEdsPropID_Tv));
        writer.Key("av");
        writer.UInt64(PropertyValue(camera, kEdsPropID_Av));
    }
    writer.Key("seed");
    writer.UInt64(scenario_.seed);
    writer.EndObject();
    return writer.Take();
}

SimContent SimWorld::MakeFiller(const SimCamera& camera, std::uint64_t number, const std::string& name,
                                const char* magic, std::uint64_t size) const {
    // The header is the magic word, a line break, the metadata as JSON and another line break.
    std::string header = std::string(magic) + "\n" + Metadata(camera, number, name, false) + "\n";
    // The key depends on seed, camera index and file number, so the same three give the same key
    // in another run.
    return SimContent::Filler(std::move(header), ContentKey(scenario_.seed, camera.index, number), size);
}

SimContent SimWorld::MakePicture(const SimCamera& camera, std::uint64_t number, const std::string& name,
                                 const SimOutputConfig& output) const {
    TestCardConfig card;
    card.width = output.width;
    card.height = output.height;
    card.cameraIndex = static_cast<std::uint32_t>(camera.index);
    card.number = number;
    card.padTo = output.padTo;
    // The metadata travels inside the encoded picture as its comment, so a downloaded file can be
    // matched to its camera and shot.
    card.comment = Metadata(camera, number, name, true);
    return SimContent::FromBytes(EncodeTestCard(card));
}

}  // namespace Lumiq::Sim
