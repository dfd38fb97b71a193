import { Modal } from '../../foundation/ui/Modal';
import { SHORTCUT_GROUPS } from './shortcuts';

export function ShortcutsDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <Modal open={open} onClose={onClose} title="Keyboard shortcuts" width="max-w-md" className="shortcuts-dialog">
      <div className="shortcuts-body">
        {SHORTCUT_GROUPS.map((group) => (
          <section key={group.title} aria-labelledby={`shortcuts-${group.title}`}>
            <h3 id={`shortcuts-${group.title}`} className="shortcuts-title">
              {group.title}
            </h3>
            {group.items.map((item) => (
              <div key={item.label} className="shortcuts-row">
                <span>{item.label}</span>
                <span className="shortcuts-keys">
                  {item.keys.map((key) => (
                    <kbd key={key} className="shortcuts-key">
                      {key}
                    </kbd>
                  ))}
                </span>
              </div>
            ))}
          </section>
        ))}
      </div>
    </Modal>
  );
}
