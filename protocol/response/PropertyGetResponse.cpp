#include "protocol/response/PropertyGetResponse.hpp"

#include "protocol/common/PropertyValue.hpp"

namespace LumiqServerApi::Response {

namespace {

// Property values compare by their members; an absent value equals only an absent one.
bool SameValue(const std::shared_ptr<const Abstraction::IPropertyValue>& a,
               const std::shared_ptr<const Abstraction::IPropertyValue>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->ValueInt() == b->ValueInt() && a->ValueStr() == b->ValueStr() &&
           a->IsValueIntSet() == b->IsValueIntSet() && a->IsValueStrSet() == b->IsValueStrSet();
}

}  // namespace

bool PropertyGetResponse::Fields::operator==(const Fields& other) const {
    return ClientId == other.ClientId && ClientSeqId == other.ClientSeqId && CmdResult == other.CmdResult &&
           Message == other.Message && SameValue(PropertyValue, other.PropertyValue);
}

}  // namespace LumiqServerApi::Response
