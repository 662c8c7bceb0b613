# bash completion for dpx2raw(1): the commands, each command's options
# (tests/check_completion.sh holds them to each --help), the values of -f and
# --endian, and file names where an option or an input takes one.

_dpx2raw() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="convert verify info plan sample"
    local cmd="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            convert | verify | info | plan | sample) cmd=${COMP_WORDS[i]} && break ;;
        esac
    done
    COMPREPLY=()
    if [[ -z $cmd ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "-h --help --version" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return 0
    fi

    local opts
    case $cmd in
        convert)
            opts="-h --help -o --output -j --jobs --frames -s --size --align16 --crop -f --format
                  --size-suffix -y --overwrite --append --start --y4m --fps --any-dpx --resume
                  --framemd5 --accept-gaps -q --quiet --json" ;;
        verify) opts="-h --help --framemd5 --json" ;;
        info) opts="-h --help --json" ;;
        plan)
            opts="-h --help --frames --chunk -s --size --align16 --crop -f --format --y4m --fps
                  --start --accept-gaps --any-dpx --json" ;;
        sample) opts="-h --help --frames --size --endian --fps --timecode -q --quiet" ;;
    esac

    # What the option before the word takes.
    case $prev in
        -f | --format)
            mapfile -t COMPREPLY < <(compgen -W "yuv420 yuv444 rgb24" -- "$cur")
            return 0 ;;
        --endian)
            mapfile -t COMPREPLY < <(compgen -W "big little" -- "$cur")
            return 0 ;;
        -o | --output | --framemd5)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0 ;;
        -j | --jobs | --frames | --start | --fps | -s | --size | --chunk | --timecode)
            return 0 ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$opts" -- "$cur")
        return 0
    fi
    # The inputs: DPX files or folders; sample's one folder.
    compopt -o filenames 2>/dev/null
    if [[ $cmd == sample ]]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}
complete -F _dpx2raw dpx2raw
