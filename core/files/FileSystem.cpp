/*
 * Gives both base classes their ids and looks the file-system service up by its id.
 */
#include "core/files/FileSystem.h"

FileStream::FileStream() : Object(TypeId_FileStream) {}

FileStream::~FileStream() = default;

FileSystem::FileSystem() : Service(ServiceId_FileSystem) {}

FileSystem::~FileSystem() = default;

FileSystem* findFileSystem() { return static_cast<FileSystem*>(findService(ServiceId_FileSystem)); }
