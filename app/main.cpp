/*
 * Passes the embedded interface table to the application's start-up and returns its status.
 */
#include "app/embedded_assets.hpp"
#include "app/shell.hpp"

int main(int argc, char** argv) {
  plumo::app::RunOptions options;
  options.assets = &plumo::app::embedded_assets();
  return plumo::app::run(argc, argv, std::move(options));
}
