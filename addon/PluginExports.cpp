// The plug-in's own translation unit: the entry points (CheckEnvironment,
// RegisterInterface, Initialize, FreeData) and KV_AddonResources come from the
// variant's static library, linked whole so the loader finds them.
