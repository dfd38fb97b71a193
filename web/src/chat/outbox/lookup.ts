// What a delivery check asks of the service and of this computer's caches:
// the group's newest messages, the member's own id, and the newest message of
// the group known here (nothing cached at or before it can be a new message).
import { fetchMe, meKey } from '../../foundation/account-api';
import { queryClient } from '../../foundation/query-client';
import type { Me } from '../../foundation/schemas';
import { fetchMessages } from '../api';
import { allGroupsKey, messagesKey, type GroupsData, type MessagesData } from '../keys';
import type { DeliveryLookup } from './delivered';

function newestKnownId(groupId: number): number | null {
  let newest: number | null = null;
  const see = (id: number | undefined) => {
    if (id !== undefined && (newest === null || id > newest)) newest = id;
  };
  for (const page of queryClient.getQueryData<MessagesData>(messagesKey(groupId))?.pages ?? []) {
    for (const message of page.messages) see(message.id);
  }
  for (const [, lists] of queryClient.getQueriesData<GroupsData>({ queryKey: allGroupsKey() })) {
    for (const page of lists?.pages ?? []) see(page.data.find((group) => group.id === groupId)?.latest_message?.id);
  }
  return newest;
}

export const pageDeliveryLookup: DeliveryLookup = {
  async newestMessages(groupId) {
    return (await fetchMessages(groupId)).messages;
  },
  async ownUserId() {
    const me = queryClient.getQueryData<Me>(meKey()) ?? (await fetchMe());
    return me.user.id;
  },
  newestKnownId,
};
