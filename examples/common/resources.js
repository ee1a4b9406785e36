// What every example with layouts does first: the files of its own folder (layout/, menu/, ...)
// become resources that names like "layout:main" find.
import * as k from "kuvo4";

export function useFolderResources(workDir) {
  const provider = k.CreateKuvoFactory().CreateResProvider(1);
  k.InitFileResProvider(provider, workDir);
  k.GetApp().GetResProviderMgr().AddResProvider(provider);
  provider.Release(); // the manager keeps its own reference
}
