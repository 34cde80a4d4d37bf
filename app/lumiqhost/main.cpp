#include "diagnostics/engine/DependencyInjection/HostApplicationBuilderExtensions.hpp"
#include "app/lumiqhost/Program.hpp"

int main(int argc, char** argv) {
    return Lumiqhost::Program::Main(
        argc, argv,
        Lumiqhost::Diagnostics::DependencyInjection::HostApplicationBuilderExtensions::Registration());
}
