/*
 * Enters Program::Main with the diagnostics engine's registration and returns its status as the
 * process's.
 */
#include "app/lumiqhost/Hosting/DiagnosticsEngineRegistration.hpp"
#include "app/lumiqhost/Program.hpp"

int main(int argc, char** argv) {
    return Lumiqhost::Program::Main(argc, argv,
                                    Lumiqhost::Hosting::DiagnosticsEngineRegistration::Registration());
}
