/*
 * Starts the reference host on a prerendered demo project through a ServingHost and ends it again.
 * DemoHost owns that ServingHost between the two calls, and the AVI file is removed both before
 * the start and after the end.
 */
#include "demo_host.h"

#include "serving_host.h"

bool StartDemoHost(DemoHost *host, int32_t width, int32_t height, int32_t frames, int serveSeconds,
                   const std::string &path) {
  host->path = path;
  DeleteFileA(path.c_str());
  HostProject project;
  project.avi = path;
  project.width = width;
  project.height = height;
  project.frames = frames;
  project.extraArguments = "--prerender --serve-seconds " + std::to_string(serveSeconds);
  project.stopEvent = false;
  host->serving = new ServingHost(project);
  return host->serving->ready();
}

void WaitDemoHost(DemoHost *host) {
  if (host->serving) host->serving->stop();
  delete host->serving;
  DeleteFileA(host->path.c_str());
  *host = DemoHost();
}
