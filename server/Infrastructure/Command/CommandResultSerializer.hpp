/*
 * Declares the codec-backed result serializer, which has no fields, so calls share nothing through
 * the object and depend only on their arguments and the codec context.
 */
#pragma once

#include <string>

#include "server/Infrastructure/Command/ICommandResultSerializer.hpp"

namespace Lumiqhost::Infrastructure::Command {

// The result serializer over LumiqJsonContext::Default(); see ICommandResultSerializer.
class CommandResultSerializer final : public ICommandResultSerializer {
  public:
    void SerializeAsync(std::string& output, const LumiqServerApi::Abstraction::IMessage& message,
                        const Lumiq::Coord::CancellationToken& token) const override;
};

}  // namespace Lumiqhost::Infrastructure::Command
