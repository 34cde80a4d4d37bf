#include "sdk/Canon/Values/Prop/PropAv.hpp"

// Rows written out once from the SDK tables; keep them as they stand.

namespace Lumiqhost::Canon::Values::Prop {

const PropertyValueLabels& PropAv::Values() {
    static const PropertyValueLabels table{
        {0x0U, ""},      {0x8U, "1.0"},
        {0xBU, "1.1"},   {0xCU, "1.2"},
        {0xDU, "1.2"},   {0x10U, "1.4"},
        {0x13U, "1.6"},  {0x14U, "1.8"},
        {0x15U, "1.8"},  {0x18U, "2.0"},
        {0x1BU, "2.2"},  {0x1CU, "2.5"},
        {0x1DU, "2.5"},  {0x20U, "2.8"},
        {0x23U, "3.2"},  {0x80U, "3.3"},
        {0x85U, "3.4"},  {0x24U, "3.5"},
        {0x25U, "3.5"},  {0x28U, "4.0"},
        {0x2BU, "4.5"},  {0x2CU, "4.5"},
        {0x2DU, "5.0"},  {0x30U, "5.6"},
        {0x33U, "6.3"},  {0x34U, "6.7"},
        {0x35U, "7.1"},  {0x38U, "8.0"},
        {0x3BU, "9.0"},  {0x3CU, "9.5"},
        {0x3DU, "10"},   {0x40U, "11"},
        {0x43U, "13"},   {0x44U, "13"},
        {0x45U, "14"},   {0x48U, "16"},
        {0x4BU, "18"},   {0x4CU, "19"},
        {0x4DU, "20"},   {0x50U, "22"},
        {0x53U, "25"},   {0x54U, "27"},
        {0x55U, "29"},   {0x58U, "32"},
        {0x5BU, "36"},   {0x5CU, "38"},
        {0x5DU, "40"},   {0x60U, "45"},
        {0x63U, "51"},   {0x64U, "54"},
        {0x65U, "57"},   {0x68U, "64"},
        {0x6BU, "72"},   {0x6CU, "76"},
        {0x6DU, "80"},   {0x70U, "91"},
        {0xFFU, "Auto"}, {0xFFFFFFFFU, "unknown value"},
    };
    return table;
}

}  // namespace Lumiqhost::Canon::Values::Prop
