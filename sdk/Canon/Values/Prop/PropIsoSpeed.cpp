#include "sdk/Canon/Values/Prop/PropIsoSpeed.hpp"

// Rows written out once from the SDK tables; keep them as they stand.

namespace Lumiqhost::Canon::Values::Prop {

const PropertyValueLabels& PropIsoSpeed::Values() {
    static const PropertyValueLabels table{
        {0x0U, "Auto"},    {0x28U, "6"},      {0x30U, "12"},     {0x38U, "25"},
        {0x40U, "50"},     {0x48U, "100"},    {0x4BU, "125"},    {0x4DU, "160"},
        {0x50U, "200"},    {0x53U, "250"},    {0x55U, "320"},    {0x58U, "400"},
        {0x5BU, "500"},    {0x5DU, "640"},    {0x60U, "800"},    {0x63U, "1000"},
        {0x65U, "1250"},   {0x68U, "1600"},   {0x6BU, "2000"},   {0x6DU, "2500"},
        {0x70U, "3200"},   {0x73U, "4000"},   {0x75U, "5000"},   {0x78U, "6400"},
        {0x7BU, "8000"},   {0x7DU, "10000"},  {0x80U, "12800"},  {0x83U, "16000"},
        {0x85U, "20000"},  {0x88U, "25600"},  {0x8BU, "32000"},  {0x8DU, "40000"},
        {0x90U, "51200"},  {0x93U, "64000"},  {0x95U, "80000"},  {0x98U, "102400"},
        {0xA0U, "204800"}, {0xA8U, "409600"}, {0xB0U, "819200"}, {0xFFFFFFFFU, "unknown value"},
    };
    return table;
}

}  // namespace Lumiqhost::Canon::Values::Prop
