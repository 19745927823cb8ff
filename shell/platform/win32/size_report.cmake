# Prints the size of snowfield.exe with and without its resources, and the
# DLLs it imports. Run after each link: cmake -DEXE=... -DOBJDUMP=... -P this.
file(SIZE ${EXE} total_bytes)
execute_process(COMMAND ${OBJDUMP} -h ${EXE} OUTPUT_VARIABLE sections)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers)

# The resource section's bytes in the file: its size rounded up to the file
# alignment, which is what the section occupies on disk.
string(REGEX MATCH "FileAlignment[ \t]+([0-9a-fA-F]+)" _ "${headers}")
math(EXPR file_alignment "0x${CMAKE_MATCH_1}")
set(resource_bytes 0)
if(sections MATCHES "\\.rsrc[ \t]+([0-9a-fA-F]+)")
  math(EXPR resource_bytes
       "((0x${CMAKE_MATCH_1} + ${file_alignment} - 1) / ${file_alignment}) * ${file_alignment}")
endif()
math(EXPR code_bytes "${total_bytes} - ${resource_bytes}")

string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${headers}")
set(dlls)
foreach(line IN LISTS dll_lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  list(APPEND dlls ${dll})
endforeach()
list(JOIN dlls ", " dll_text)

get_filename_component(name ${EXE} NAME)
message("size report: ${name} ${total_bytes} bytes; without resources ${code_bytes} bytes; "
        "resources ${resource_bytes} bytes")
message("size report: ${name} imports ${dll_text}")
