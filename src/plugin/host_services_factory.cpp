/*
 * Returns the factory the manager calls for each plugin. Each factory call gives the plugin its
 * own copy of the shared environment, with the bus set to the manager's bus. It also builds hooks
 * that hold a raw pointer to the manager, which must outlive the services.
 */
#include "plugin/host_services.h"

namespace corvanta::plugin {

ServicesFactory hostServicesFactory(HostEnv env)
{
    return [env = std::move(env)](Manager& manager, const std::string& name,
                                  const std::string& dir) -> std::shared_ptr<PluginServices> {
        HostEnv pluginEnv = env;
        pluginEnv.bus = &manager.Bus();
        ShellHooks hooks;
        Manager* m = &manager;
        hooks.registerPluginOpenFn = [m](const std::string& pluginName, Action action) {
            m->registerPluginOpenFn(pluginName, std::move(action));
        };
        hooks.addToolbarItem = [m](const std::string& label, Action action) {
            // Each hook reads the manager's callback at the moment of the call, so a callback
            // installed later takes effect for plugins already built.
            if (m->OnAddToolbarItem)
                m->OnAddToolbarItem(label, std::move(action));
        };
        hooks.currentSong = [m]() -> core::SongInfoPtr {
            return m->CurrentSongFn ? m->CurrentSongFn() : nullptr;
        };
        hooks.openFile = [m](const std::string& path) -> core::Status {
            // Gives the same error text as HostServices gives when no hook is installed.
            if (!m->OpenFileFn)
                return core::Error(kOpenFileUnsupported);
            return m->OpenFileFn(path);
        };
        return std::make_shared<HostServices>(name, dir, std::move(pluginEnv), std::move(hooks));
    };
}

} // namespace corvanta::plugin
