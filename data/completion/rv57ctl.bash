# bash completion for rv57ctl: commands, their words, profile numbers, effect, colour and macro
# names.

# Files and folders through bash-completion's helper when it is loaded, plain compgen otherwise.
_rv57ctl_files() {
    if declare -F _filedir >/dev/null; then
        _filedir "$@"
    elif [[ $1 == -d ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

# The macro store's names that start with $cur, from the store of the folder given with --config
# (else rv57ctl's own): rv57ctl reads them and never creates or changes the store.
_rv57ctl_macros() {
    local config=() i name
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == --config ]] && config=(--config "${words[i + 1]}")
    done
    COMPREPLY=()
    while IFS= read -r name; do
        [[ -n $name && $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done < <("${words[0]}" "${config[@]}" macro list --names 2>/dev/null)
}

_rv57ctl() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local words=("${COMP_WORDS[@]}") cword=$COMP_CWORD

    local commands="devices read sync apply profile light key rollover game-mode repeat macro
        emulator firmware"
    local effects="no-trace-of-snow drip constantly-bright breathe trial-of-light
        flow-by-direction colourful-clouds meteor peak-circuit starry running-away speed-passion
        hundreds-of-flowers dapeng-wings right-and-left digital-age thick-and-thin-hair
        zhongzhichengcheng"
    local sides="off streamer colourful-cycle all-light breathe"
    local colours="red orange yellow green cyan blue purple white multicolour"
    local profiles="0 1 2 3 4"
    # The keys of a user map, by the key list's names without their KEY_ prefix.
    local keys="ESC F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 PRINTSCREEN SCROLLLOCK PAUSEBREAK GRAVE_ACCENT 1
        2 3 4 5 6 7 8 9 0 DASH EQU BACKSPACE INSERT HOME PAGEUP NUMLOCK NDIV NMUL NSUB TAB Q
        W E R T Y U I O P LBRACKETS RBRACKETS BACK_OBLIQUELINE DELETE END PAGEDOWN N7 N8 N9
        NADD CAPSLOCK A S D F G H J K L SEMICOLON QUOTATION_MARK ENTER N4 N5 N6 LSHIFT Z X C
        V B N M COMMA DOT OBLIQUELINE RSHIFT UP N1 N2 N3 NENTER LCTRL LWIN LALT SPACE RALT
        FN APP RWIN RCTRL LEFT DOWN RIGHT N0 NDOT NONUS_BACK_OBLIQUELINE BACK_OBLIQUELINE1
        WIN_LOCK KEY_LOCK MUTE BACK_NONUS_PRIME K56 G1 G2 G3 G4 G5 G6 G7 G8 G9 G10
        SCROLL_FUNC PREV_TRACK PLAY_PAUSE NEXT_TRACK"

    case $prev in
        --config)
            _rv57ctl_files -d
            return
            ;;
        --emulator-state | --emulator-descriptor)
            _rv57ctl_files
            return
            ;;
        --emulator-fault)
            COMPREPLY=($(compgen -W "unplug-at= fail-at= late-reply=" -- "$cur"))
            return
            ;;
        --device)
            COMPREPLY=($(compgen -W "0 1 2 3" -- "$cur"))
            return
            ;;
        --colour | --color)
            COMPREPLY=($(compgen -W "$colours" -- "$cur"))
            return
            ;;
        --speed | --brightness)
            COMPREPLY=($(compgen -W "0 1 2 3 4 5" -- "$cur"))
            return
            ;;
        --profile)
            COMPREPLY=($(compgen -W "$profiles" -- "$cur"))
            return
            ;;
    esac

    # The command is the first word that is not an option or an option's value.
    local i command="" at=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --config | --emulator-state | --emulator-descriptor | --emulator-fault | --device)
                ((i++))
                ;;
            -*) ;;
            *)
                command=${words[i]}
                at=$i
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--emulate --emulator-state --emulator-descriptor
                --emulator-fault --config --device --json --help" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local sub=${words[at + 1]} n=$((cword - at))
    case $command in
        profile)
            if ((n == 1)); then
                COMPREPLY=($(compgen -W "list activate rename link export import default check
                    show" -- "$cur"))
            elif [[ $sub == import ]]; then
                if [[ $cur == -* ]]; then
                    COMPREPLY=($(compgen -W "--trust-keys" -- "$cur"))
                elif ((n == 3)); then
                    COMPREPLY=($(compgen -W "$profiles" -- "$cur"))
                else
                    _rv57ctl_files
                fi
            elif ((n == 2)) && [[ $sub == @(activate|default|rename|link|export) ]]; then
                COMPREPLY=($(compgen -W "$profiles" -- "$cur"))
            elif ((n == 3)) && [[ $sub == link ]]; then
                COMPREPLY=($(compgen -W "--none" -- "$cur"))
                [[ $cur != -* ]] && _rv57ctl_files
            elif [[ $sub != rename ]]; then
                _rv57ctl_files
            fi
            ;;
        light)
            if ((n == 1)); then
                COMPREPLY=($(compgen -W "effect side map preview" -- "$cur"))
            elif [[ $sub == map ]]; then
                if ((n == 2)); then
                    COMPREPLY=($(compgen -W "1 2 3 4 5" -- "$cur"))
                elif [[ $prev == --key && $cur == *=* ]]; then
                    COMPREPLY=($(compgen -P "${cur%%=*}=" -W "red orange yellow green cyan blue
                        purple white off" -- "${cur#*=}"))
                elif [[ $prev == --key ]]; then
                    COMPREPLY=($(compgen -S = -W "$keys" -- "${cur^^}"))
                    compopt -o nospace 2>/dev/null
                else
                    COMPREPLY=($(compgen -W "--key --clear" -- "$cur"))
                fi
            elif [[ $sub == preview ]]; then
                if [[ $prev == --png ]]; then
                    _rv57ctl_files
                else
                    COMPREPLY=($(compgen -W "--png" -- "$cur"))
                fi
            elif ((n == 2)) && [[ $sub == side ]]; then
                COMPREPLY=($(compgen -W "$sides" -- "$cur"))
            elif ((n == 2)); then
                COMPREPLY=($(compgen -W "$effects" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "--colour --speed --brightness" -- "$cur"))
            fi
            ;;
        key)
            if ((n == 1)); then
                COMPREPLY=($(compgen -W "M1 M2 M3" -- "$cur"))
            elif ((n == 2)); then
                COMPREPLY=($(compgen -W "button-off media launch text combo repeat macro" \
                    -- "$cur"))
            elif ((n == 3)) && [[ ${words[at + 2]} == media ]]; then
                COMPREPLY=($(compgen -W "media-center previous-track next-track play-pause stop
                    mute volume-up volume-down" -- "$cur"))
            elif ((n == 3)) && [[ ${words[at + 2]} == launch ]]; then
                _rv57ctl_files
            elif ((n == 3)) && [[ ${words[at + 2]} == combo ]]; then
                COMPREPLY=($(compgen -W "Ctrl+ Shift+ Alt+ Win+" -- "$cur"))
            elif ((n >= 4)) && [[ ${words[at + 2]} == repeat ]]; then
                COMPREPLY=($(compgen -W "--speed --count" -- "$cur"))
            elif ((n == 3)) && [[ ${words[at + 2]} == macro ]]; then
                _rv57ctl_macros
            elif ((n >= 4)) && [[ ${words[at + 2]} == macro ]]; then
                COMPREPLY=($(compgen -W "--loop --until-press --until-release" -- "$cur"))
            fi
            ;;
        rollover)
            ((n == 1)) && COMPREPLY=($(compgen -W "16 full" -- "$cur"))
            ;;
        game-mode)
            if ((n == 1)); then
                COMPREPLY=($(compgen -W "on off" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "--no-shift-tab --no-alt-tab --no-alt-f4 --swap-wasd" \
                    -- "$cur"))
            fi
            ;;
        repeat)
            case $prev in
                --delay) COMPREPLY=($(compgen -W "0.25 0.5 0.75 1" -- "$cur")) ;;
                --rate) ;;
                *) COMPREPLY=($(compgen -W "--delay --rate" -- "$cur")) ;;
            esac
            ;;
        apply)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--profile --trust-keys" -- "$cur"))
            else
                _rv57ctl_files
            fi
            ;;
        macro)
            if ((n == 1)); then
                COMPREPLY=($(compgen -W "check list import export" -- "$cur"))
            elif ((n == 2)) && [[ $sub == export ]]; then
                _rv57ctl_macros
            elif [[ $sub == @(check|import) ]] || ((n == 3)); then
                _rv57ctl_files
            fi
            ;;
        emulator)
            ((n == 1)) && COMPREPLY=($(compgen -W "poke" -- "$cur"))
            ;;
        firmware)
            ((n == 1)) && COMPREPLY=($(compgen -W "check info flash" -- "$cur")) || _rv57ctl_files
            ;;
    esac
} && complete -F _rv57ctl rv57ctl
